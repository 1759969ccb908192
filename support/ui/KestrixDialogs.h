#pragma once

// The open and save file dialogs, run in one call. The dialog objects are
// plain settings holders that a window keeps as members; each run builds a
// fresh Qt file dialog from them, modal over the owner window. Texts and
// paths are 8-bit strings (UTF-8), as everywhere else in the program.

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <initializer_list>
#include <string>

enum TOpenOption : unsigned {
    // Save dialog: ask before an existing file is chosen.
    ofOverwritePrompt = 1u << 0,
};

// A set of TOpenOption, written like {ofOverwritePrompt}.
class TOpenOptions {
public:
    TOpenOptions() = default;
    TOpenOptions(std::initializer_list<TOpenOption> options)
    {
        for (const TOpenOption option : options)
            FBits |= option;
    }
    bool Contains(TOpenOption option) const { return (FBits & option) != 0; }
    void Include(TOpenOption option) { FBits |= option; }
    void Exclude(TOpenOption option) { FBits &= ~static_cast<unsigned>(option); }
    bool operator==(const TOpenOptions&) const = default;

private:
    unsigned FBits = 0;
};

// Settings of one file dialog. They stay as the last run left them; after a
// confirmed run FileName holds the chosen full path.
struct TFileDialogSettings {
    explicit TFileDialogSettings(QWidget* owner = nullptr) : Owner(owner) {}

    // The window the dialog is modal over; when it is gone, the active
    // window is used.
    QPointer<QWidget> Owner;
    // Without the dot ("crf"); appended when the user types a name that
    // has no extension.
    std::string DefaultExt;
    std::string InitialDir;
    std::string FileName;
    TOpenOptions Options;
    std::string Title;
    // "Description|pattern[|Description|pattern...]", several masks in one
    // pattern separated by ';'.
    std::string Filter;
};

// The filter of every dialog that saves a PDF file.
inline constexpr const char* PdfFileFilter = "PDF files|*.pdf";

// Accepts existing files only.
struct TOpenDialog : TFileDialogSettings {
    using TFileDialogSettings::TFileDialogSettings;
};

// Accepts any name; asks before an existing file is chosen when Options
// holds ofOverwritePrompt.
struct TSaveDialog : TFileDialogSettings {
    using TFileDialogSettings::TFileDialogSettings;
};

// "Coverage Records|*.crf" -> {"Coverage Records (*.crf)"}; masks separated
// by ';' become one blank-separated list. An unpaired last description is
// dropped; an empty description shows the pattern itself.
QStringList FileFilterToNameFilters(const std::string& filter);

// Sets, in this order, the dialog's DefaultExt, InitialDir, FileName (from
// fileName), Options (replaced whole), Title and Filter; shows the dialog
// modally. Confirmed: fileName := the chosen full path, true. Cancelled:
// fileName unchanged, false.
bool ExecuteOpenDialog(TOpenDialog& dialog, const std::string& defaultExt,
                       const std::string& initialDir, std::string& fileName,
                       TOpenOptions options, const std::string& title,
                       const std::string& filter);
bool ExecuteSaveDialog(TSaveDialog& dialog, const std::string& defaultExt,
                       const std::string& initialDir, std::string& fileName,
                       TOpenOptions options, const std::string& title,
                       const std::string& filter);

// A confirmation box (title "Confirm", question icon) with the buttons Yes
// and No, modal over owner; true when the user answers Yes. Closing the box
// any other way answers No.
bool ConfirmYesNo(QWidget* owner, const QString& text);
