#pragma once

#include <future>

// Loads the desktop's font configuration (fontconfig: its files and its caches) on a thread
// of its own. The web engine loads it on the main thread deep inside its start, some 10 ms of
// parsing that the page's request waits for; loaded here meanwhile, the engine finds it ready.
//
// The loading reads the environment (where the configuration and the caches are), and glibc's
// environment is not safe to read while another thread changes it. So it is started after the
// last change the program makes before the engine starts, and waited for before the next
// (the engine's own start sets a variable of its own while its threads already run):
//
//     EngineAccessibility engineAccessibility(...);   // may change the environment
//     FontConfigurationLoading fonts;
//     Quillmoor program(...);                          // starts the engine
//     fonts.Wait();
//     engineAccessibility.Release();                   // may change the environment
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
