#pragma once

#include "editor/browser/BrowserMessage.h"
#include "editor/presetfiles/KindPresetFile.h"

#include <string>

namespace orvan {

class Catalog;
class Synth;

// The arpeggiator, trance-gate and effect preset libraries of one instance without their
// lists: loading a file into the preset record, saving the current sections, deleting and
// renaming files. The editor lists each library from its catalog, whose names are the files'
// names without extension.
class PresetFileLibrary {
public:
    enum class Library { Arpeggiator, TranceGate, Effects };

    struct Folders {
        std::string arp, gate, fx; // each ending with "/"
        static Folders of(const Synth& synth);
    };
    struct Settings {
        bool warningsDelete = true;
        bool warningsOverwrite = true;
    };

    PresetFileLibrary(Synth& synth, Folders folders, BrowserEvents& events);

    Settings& settings() { return settings_; }

    // Loads the library's file of this name; false when it could not be read or held nothing
    // of the kind (the record is then unchanged).
    bool load(Library library, const std::string& name);
    // Saves the section under its own name; the name saved under, empty when nothing was saved.
    std::string saveArpeggiator();
    std::string saveTranceGate();
    std::string saveEffectSlot(); // the current insert slot
    std::string saveEffectSlots();
    bool remove(Library library, const std::string& name);
    bool rename(Library library, const std::string& name, const std::string& text);

    std::string path(Library library, const std::string& name) const;
    static Catalog& catalog(Library library);
    // The longest name a library's catalog keeps, so that a saved file lists again after a scan.
    static size_t nameLimit(Library library);

private:
    std::string save(Library library, PresetFileKind kind, const std::string& name);
    int currentSlot() const;
    void error(const char* title, const char* text, std::string argument = {});

    Synth& synth_;
    Folders folders_;
    BrowserEvents& events_;
    Settings settings_;
};

} // namespace orvan
