#pragma once

#include <cups/cups.h>

// The CUPS client library, loaded the first time a print goes to a printer rather than linked.
// Linked, it and what it needs (GnuTLS with its own dependencies) are mapped at every start and
// cost about 2 MiB of the program's memory, for a print that most runs never make; Qt's print
// dialog loads it anyway when it lists the printers. Safe to ask from any thread: a second
// caller waits for the first one's loading.
struct CupsLibrary {
    decltype(&cupsAddOption) addOption;
    decltype(&cupsGetOption) getOption;
    decltype(&cupsFreeOptions) freeOptions;
    decltype(&cupsGetNamedDest) getNamedDest;
    decltype(&cupsFreeDests) freeDests;
    decltype(&cupsCreateJob) createJob;
    decltype(&cupsStartDocument) startDocument;
    decltype(&cupsWriteRequestData) writeRequestData;
    decltype(&cupsFinishDocument) finishDocument;
    decltype(&cupsCancelJob2) cancelJob;
    decltype(&cupsLastErrorString) lastErrorString;

    // Null where the library or one of its functions is missing: nothing can be printed then.
    static const CupsLibrary *Get();
};
