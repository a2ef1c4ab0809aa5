#pragma once

#include "gui/skin/IncludeExpander.h"
#include "gui/skin/SkinControls.h"
#include "gui/skin/SkinFiles.h"
#include "gui/skin/SkinModel.h"

#include <cstddef>
#include <string>
#include <utility>

namespace orvan {

class DrawContext;

// A skin: where its files come from, the tables its Skin.xml fills, and how far it is loaded.
class Skin {
public:
    enum Level { notLoaded = -1, sizesOnly = 0, complete = 1 };
    static constexpr const char* kDescription = "Skin.xml";
    static constexpr const char* kRoot = "VELTANEGUI";

    void setBuiltInArchive(const void* data, size_t size) { files_.setBuiltInArchive(data, size); }

    // Loads the skin name (null: the current name) from its package name.extension (null: the
    // current extension), else the built-in archive, else the folder name. A quick load
    // (full false) reads only the layouts' names and sizes. Controls come from controls (may be
    // null: then widgets get none).
    bool load(bool full, const char* name, const char* extension, SkinControlSource* controls);
    // Parses a description that is already in memory (its includes read through the files).
    bool parse(const std::string& text, bool full, SkinControlSource* controls);

    // Files from memory in place of the package, archive or folder (null gives them back).
    void setReader(IncludeReader reader) { reader_ = std::move(reader); }
    bool readFile(const char* name, std::string& out) { return reader_ ? reader_(name, out) : files_.read(name, out); }
    void free();
    // Every skin font into the draw context's slots, in table order.
    void registerFonts(DrawContext& context) const;

    SkinTables& tables() { return tables_; }
    const SkinTables& tables() const { return tables_; }
    const std::string& name() const { return name_; }
    const std::string& extension() const { return extension_; }
    Level level() const { return level_; }

private:
    SkinFiles files_;
    IncludeReader reader_;
    SkinTables tables_;
    std::string name_;
    std::string extension_;
    Level level_ = notLoaded;
};

} // namespace orvan
