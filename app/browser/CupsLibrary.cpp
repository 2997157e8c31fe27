/*
 * Opens the CUPS client library at run time and collects its functions in one table. Get hands out
 * that table, or null when the library or a single function could not be found, so a caller has
 * one pointer to check and not eleven.
 */
#include "app/browser/CupsLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace {

// The type of the table's slot decides the cast, so a slot must be paired with the name it was
// declared from.
template <typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<CupsLibrary> load()
{
    // Never unloaded: a job's thread may still be sending when the program winds down.
    void *library = dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    CupsLibrary cups{};
    const bool complete = resolve(library, "cupsAddOption", cups.addOption)
                          && resolve(library, "cupsGetOption", cups.getOption)
                          && resolve(library, "cupsFreeOptions", cups.freeOptions)
                          && resolve(library, "cupsGetNamedDest", cups.getNamedDest)
                          && resolve(library, "cupsFreeDests", cups.freeDests)
                          && resolve(library, "cupsCreateJob", cups.createJob)
                          && resolve(library, "cupsStartDocument", cups.startDocument)
                          && resolve(library, "cupsWriteRequestData", cups.writeRequestData)
                          && resolve(library, "cupsFinishDocument", cups.finishDocument)
                          && resolve(library, "cupsCancelJob2", cups.cancelJob)
                          && resolve(library, "cupsLastErrorString", cups.lastErrorString);
    if (!complete)
        return std::nullopt;
    return cups;
}

}  // namespace

const CupsLibrary *CupsLibrary::Get()
{
    // The language runs this initialiser once, even with several threads arriving together. A
    // failed load is kept too: later calls get null without another try.
    static const std::optional<CupsLibrary> cups = load();
    return cups ? &*cups : nullptr;
}
