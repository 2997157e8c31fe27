#include "app/FontConfigurationLoading.h"

#include <fontconfig/fontconfig.h>

// fontconfig makes its configuration once per process and installs it atomically: whoever
// asks for it next, here or the engine, gets the one loaded.
FontConfigurationLoading::FontConfigurationLoading() : m_loading(std::async(std::launch::async, [] { FcInit(); })) {}

void FontConfigurationLoading::Wait()
{
    if (m_loading.valid())
        m_loading.get();
}
