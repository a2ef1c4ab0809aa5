#pragma once

#include <string>

namespace orvan {

// What the content search and the content import need of the product editor: its busy
// screen's controls, its message boxes, the skin's string lists and the steps that reload the
// content into the instance. All calls come on the editor's (GUI) thread.
class ContentEditorPort {
public:
    virtual ~ContentEditorPort() = default;

    // A named control of the skin ("BusyStatus.status"); a control missing from the skin is
    // skipped. Texts are set literally.
    virtual void setText(const char* control, const char* text) = 0;
    virtual void setValue(const char* control, float value) = 0;

    // The text of a message key in the skin's first string list; the key itself when missing.
    virtual std::string translate(const char* key) = 0;
    // A message box whose title and text are message keys; 1 when OK or Yes was chosen.
    virtual int showMessage(unsigned flags, const char* titleKey, const char* textKey) = 0;
    // A message box of a title key and a text already built from translations.
    virtual void showMessageText(unsigned flags, const char* titleKey, const char* text) = 0;

    // Shows what was set so far at once (the GUI kit's idle step).
    virtual void repaint() {}

    // The search found a content folder, already set as the process's content path: store it
    // as the setting "ContentPath" and load the content library of the instance.
    virtual void contentFound(const char* /*path*/) {}
    // After the sample check: rebuild the skin and expansion lists, bind the skin, return to
    // the stored screen and take input again.
    virtual void contentReady() {}

    // An import starts: wait cursor, display panel "Import" and screen "BusyStatus".
    virtual void importStarted() {}
    // An import ended (its message shown, the file catalogs rescanned): back to the remembered
    // screen, skin list rebuilt, skin bound, normal cursor.
    virtual void importFinished() {}
};

} // namespace orvan
