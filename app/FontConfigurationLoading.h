#pragma once

#include <future>

// Loads the desktop's font configuration (fontconfig: its files and its caches) on a thread
// of its own. The web engine loads it on the main thread deep inside its start, some 10 ms of
// parsing that the page's request waits for; loaded earlier, the engine finds it ready.
//
// The thread reads the environment (FONTCONFIG_FILE, FONTCONFIG_PATH, HOME, the XDG_*
// directories, fontconfig's and expat's debugging variables) and touches nothing of the
// program's: fontconfig installs the configuration it made atomically, for whoever asks next.
// glibc's environment is not safe to read while another thread changes it, and the engine's
// own start sets a variable of its own; so the loading runs while the application object is
// made, which changes nothing there, and is waited for before the first change after it:
//
//     FontConfigurationLoading fonts;                  // nothing changes the environment...
//     QApplication application(...);
//     fonts.Wait();                                    // ...until here
//     Quillmoor program(...);                          // starts the engine
class FontConfigurationLoading {
public:
    FontConfigurationLoading();
    ~FontConfigurationLoading() { Wait(); }
    FontConfigurationLoading(const FontConfigurationLoading &) = delete;
    FontConfigurationLoading &operator=(const FontConfigurationLoading &) = delete;

    // Returns once the configuration is loaded (at once if it is).
    void Wait();

private:
    std::future<void> m_loading;
};
