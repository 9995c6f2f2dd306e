/*
 * Builds the Presets menu from the preset library and carries out its choices. Presets go to the
 * host, and presetsChanged follows every load, save and rescan. fill rescans and numbers entries
 * by their list index. itemChosen sends command ids to save, the file dialogs or the folder, and
 * higher ids to load. The dialogs run asynchronously, with the chooser held in a member until
 * their callback runs. Failures reach the user through a non-modal alert.
 */
#include "PresetMenu.h"

namespace velthorn::ui
{
    namespace
    {
        // Puts a newline between lines and none at the end: {"a","b"} gives "a\nb", and an empty
        // vector gives an empty string.
        std::string joined (const std::vector<std::string>& lines)
        {
            std::string text;

            for (const auto& line : lines)
                text += (text.empty() ? "" : "\n") + line;

            return text;
        }
    }

    PresetMenu::PresetMenu (presets::PresetLibrary& libraryToUse, Host& hostToUse)
        : library (libraryToUse), host (hostToUse)
    {
    }

    PresetMenu::~PresetMenu() = default;

    void PresetMenu::fill (juce::PopupMenu& menu)
    {
        // A file that cannot be read is left out of the list; the menu is
        // not the place to stop for it.
        for (const auto& problem : library.rescan())
            DBG ("preset not listed: " << problem);

        // Called after every rescan, whether or not anything changed, so the host hears of added
        // or removed files.
        host.presetsChanged();

        const auto& entries = library.list().entries();
        const auto& files = library.list().files();
        const int inUse = library.entryInUse();

        // files[i] is read alongside entries[i], so both lists must have the same length.
        for (std::size_t i = 0; i < entries.size(); ++i)
        {
            // A line between the factory presets and the user's.
            if (i > 0 && files[i] != juce::File() && files[i - 1] == juce::File())
                menu.addSeparator();

            const int entry = static_cast<int> (i);
            // The item id is firstPresetItem plus the index, and the label shows the same index.
            // Entry 3 becomes id 1003, labelled "3  name", and is ticked when it is the entry in
            // use.
            menu.addItem (firstPresetItem + entry, juce::String (entry) + "  " + juce::String (entries[i].name), true, entry == inUse);
        }

        menu.addSeparator();
        menu.addItem (saveItem, "Save", library.canSave());
        menu.addItem (saveAsItem, "Save As...");
        menu.addItem (openItem, "Open...");
        menu.addItem (showFolderItem, "Show Folder");
    }

    bool PresetMenu::itemChosen (int itemId)
    {
        // Command ids are checked first. Other ids from firstPresetItem on are list indices, and
        // lower ids return false so the host can handle its own items.
        switch (itemId)
        {
            case saveItem:
                if (const auto error = save(); ! error.empty())
                    report ("The preset could not be saved.", error);
                // Returns true even after a failed save, because the id was the menu's.
                return true;

            case saveAsItem:     chooseFileToSave(); return true;
            case openItem:       chooseFileToOpen(); return true;
            case showFolderItem: showFolder(); return true;
            default:             break;
        }

        if (itemId >= firstPresetItem)
            return load (itemId - firstPresetItem);

        return false;
    }

    bool PresetMenu::load (int entry)
    {
        const auto preset = library.select (entry);

        if (! preset.has_value())
            return false;

        host.applyPreset (*preset);
        host.presetsChanged();
        return true;
    }

    std::string PresetMenu::loadFile (const juce::File& file, std::vector<std::string>& warnings)
    {
        auto reading = library.open (file);

        // On a failed read, the host is not touched and warnings is left as it was.
        if (! reading.ok())
            return reading.error;

        // Appends, so warnings already in the vector are kept.
        warnings.insert (warnings.end(), reading.warnings.begin(), reading.warnings.end());
        host.applyPreset (reading.preset);
        host.presetsChanged();
        return {};
    }

    std::string PresetMenu::save()
    {
        // presetsChanged follows whether or not the save succeeded.
        auto error = library.save (host.currentControls(), host.currentQuality());
        host.presetsChanged();
        return error;
    }

    std::string PresetMenu::saveAs (const juce::File& file)
    {
        auto error = library.saveAs (file, host.currentControls(), host.currentQuality());
        host.presetsChanged();
        return error;
    }

    void PresetMenu::chooseFileToSave()
    {
        const auto& inUse = library.inUse();
        const auto suggested = library.userFolder().getChildFile (inUse.has_value() ? juce::String (inUse->name) + ".json"
                                                                                      : juce::String ("My Sound.json"));
        // The dialog starts in the folder, which the framework wants to exist.
        library.userFolder().createDirectory();

        // Assigning here replaces any earlier chooser. Holding it in the member keeps the
        // asynchronous dialog alive until its callback runs.
        chooser = std::make_unique<juce::FileChooser> ("Save Preset As", suggested, "*.json");
        chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::warnAboutOverwriting,
                              [this] (const juce::FileChooser& done)
                              {
                                  const auto file = done.getResult();

                                  // A cancelled dialog gives an empty File, which is ignored.
                                  if (file != juce::File())
                                      if (const auto error = saveAs (file); ! error.empty())
                                          report ("The preset could not be saved.", error);
                              });
    }

    void PresetMenu::chooseFileToOpen()
    {
        library.userFolder().createDirectory();

        chooser = std::make_unique<juce::FileChooser> ("Open Preset", library.userFolder(), "*.json");
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& done)
                              {
                                  const auto file = done.getResult();
                                  std::vector<std::string> warnings;

                                  if (file == juce::File())
                                      return;

                                  // An error wins over warnings: repairs are reported only when
                                  // the file loaded.
                                  if (const auto error = loadFile (file, warnings); ! error.empty())
                                      report ("The preset was not opened; the sound is as it was.", error);
                                  else if (! warnings.empty())
                                      report ("The preset was opened, with these repairs.", joined (warnings));
                              });
    }

    void PresetMenu::showFolder()
    {
        // Shown even when nothing was saved yet, so a file can be copied in.
        if (const auto made = library.userFolder().createDirectory(); made.failed())
        {
            report ("The preset folder could not be made.", made.getErrorMessage().toStdString());
            return;
        }

        // On a folder, startAsProcess opens it in the platform's file browser.
        library.userFolder().startAsProcess();
    }

    void PresetMenu::report (const juce::String& what, const std::string& reason)
    {
        // Asynchronous, so fill or a dialog callback returns at once. The reason follows the
        // summary after a blank line.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Presets",
                                                what + "\n\n" + juce::String (reason));
    }
}
