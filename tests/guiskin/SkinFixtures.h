/*
 * Gives the skin tests controls that record what is done to them, a source that hands out those
 * controls, and files in a scratch folder. A skin being loaded asks RecordingSource for a control
 * by type name and gets a RecordingControl; recorded casts a stored control back so that a test
 * can read its flags. Scratch owns its temporary folder for as long as it lives, and skinPackage
 * builds a scrambled archive inside one.
 */
#pragma once

#include "gui/Control.h"
#include "gui/skin/Skin.h"
#include "gui/skin/SkinControls.h"
#include "platform/Scrambler.h"
#include "tools/testskin/TestSkin.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace orvan::test {

// A control that keeps the skin attributes it was given.
class RecordingControl : public Control, public SkinConfigurable {
public:
    RecordingControl() : Control(Rect{}, nullptr, nullptr) {}
    void applySkinAttributes(const WidgetAttributes& a) override
    {
        attributes = a;
        configured = true;
    }
    WidgetAttributes attributes;
    // Tells a control whose attributes were applied from one still holding the defaults.
    bool configured = false;
    bool written = false;
    void writeVariable() override { written = true; }
};

// The standard types the tests know; custom types are counted by name.
class RecordingSource : public SkinControlSource {
public:
    // Compares the type exactly and returns null for a name outside the table. Nothing here keeps
    // the new control, so the caller has to take it over.
    Control* createControl(const char* type) override
    {
        static const char* const known[] = {"ANIMKNOB", "SLIDER", "TEXTBUTTON", "LISTDISPLAY", "TEXTEDIT",
                                            "CONTEXTLIST", "SELECTBUTTON", "DROPLIST", "MULTIBUTTON"};
        for (const char* k : known)
            if (std::string(type) == k)
                return new RecordingControl;
        return nullptr;
    }
    // Accepts whatever type it is given, unlike createControl, and logs it as full name, colon,
    // type.
    Control* createCustomControl(Widget& widget, const char* type) override
    {
        customs.push_back(widget.fullName + ":" + type);
        return new RecordingControl;
    }
    // -1 stands for a name without a parameter; the lookup is case-sensitive.
    int32_t parameterIndex(const char* fullName) override
    {
        auto it = parameters.find(fullName);
        return it == parameters.end() ? -1 : it->second;
    }
    std::vector<std::string> customs;
    std::map<std::string, int32_t> parameters{{"Main.A.cutoff", 3}, {"Filter.Osc.level", 5}};
};

// Null when the control is of some other class.
inline RecordingControl* recorded(Control* control) { return dynamic_cast<RecordingControl*>(control); }

// A scratch folder removed with the object.
struct Scratch {
    // The process id separates test programs running at once. rand separates several folders
    // within one program; unseeded, it repeats the same numbers in each run.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("orvan-guiskin-" + std::to_string(::getpid()) + "-" +
                                                  std::to_string(std::rand()));
    Scratch() { std::filesystem::create_directories(root); }
    ~Scratch() { std::filesystem::remove_all(root); }
    std::string operator/(const std::string& name) const { return (root / name).string(); }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::create_directories(std::filesystem::path(*this / name).parent_path());
        // The temporary stream closes at the end of the statement, so the bytes can be read back
        // straight away.
        std::ofstream(*this / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
};

inline std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A ZIP of the members written by Python's zipfile, scrambled with the skin key.
inline std::string skinPackage(const Scratch& s, const std::string& file, const std::map<std::string, std::string>& members)
{
    // Each member is passed as name=path and split at the first equals sign, so a member name must
    // not contain one.
    std::string command = "python3 -c \"import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n"
                          "for n in sys.argv[2:]: z.write(n.split('=',1)[1], n.split('=',1)[0])\nz.close()\" '" +
                          (s / file) + "'";
    std::filesystem::create_directories(std::filesystem::path(s / file).parent_path());
    int k = 0;
    for (const auto& [name, bytes] : members) {
        // Sources are numbered, so a member's name matters only inside the archive.
        const std::string source = "src/" + std::to_string(k++);
        s.write(source, bytes);
        command += " '" + name + "=" + (s / source) + "'";
    }
    // An empty string tells the caller that the command failed.
    if (std::system(command.c_str()) != 0)
        return {};
    std::string archive = readAll(s / file);
    // Scrambles the bytes in place and then writes them over the plain archive, so the file and
    // the returned string hold the same bytes.
    Scrambler scrambler;
    scrambler.setKey(ScrambleKey::skin);
    scrambler.apply(archive.data(), archive.size(), 0);
    s.write(file, archive);
    return archive;
}

} // namespace orvan::test
