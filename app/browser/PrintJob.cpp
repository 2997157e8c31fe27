/*
 * Turns the print dialog's settings into a PDF file or a job on a CUPS queue. PrintChoices::From
 * copies the settings out of the printer object, CupsJobOptions makes option pairs of them, and
 * SendPrintJob packs the pairs, title and PDF into a Delivery that toCups sends. The file write
 * and the exchange with CUPS each run on a detached thread. The caller gets no result: a failure
 * shows only as a line on stderr.
 */
#include "app/browser/PrintJob.h"

#include "app/browser/CupsLibrary.h"

#include <QPrintEngine>
#include <QSaveFile>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {
// Where Qt's CUPS print engine keeps the settings of the dialog's CUPS page (its private
// PPK_CupsOptions): a list of name, value, name, value...
constexpr auto CupsOptionsProperty = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Only DuplexAuto looks at the orientation; the two explicit modes keep the edge the user picked.
// DuplexNone leaves the switch and ends as one-sided.
QByteArray sides(const PrintChoices &choices)
{
    switch (choices.duplex) {
    case QPrinter::DuplexNone:
        break;
    case QPrinter::DuplexLongSide:
        return "two-sided-long-edge";
    case QPrinter::DuplexShortSide:
        return "two-sided-short-edge";
    case QPrinter::DuplexAuto:
        // Turned along the page's long side as it is read.
        return choices.orientation == QPageLayout::Landscape ? "two-sided-short-edge" : "two-sided-long-edge";
    }
    return "one-sided";
}

// A job made of plain copies only: the thread that sends it outlives anything of the program's.
struct Delivery {
    std::string destination;
    std::string instance;
    std::string title;
    std::vector<std::pair<std::string, std::string>> options;
    QByteArray pdf;
};

// Takes one job through create, start, write and finish, and returns true only when all of them
// succeeded. The options are gathered first because createJob takes the complete list.
bool toCups(const CupsLibrary &cups, const Delivery &job)
{
    cups_option_t *options = nullptr;
    int count = 0;
    for (const auto &[name, value] : job.options)
        count = cups.addOption(name.c_str(), value.c_str(), count, &options);
    // A printer's instance is its own saved settings on the same queue; the job goes to the
    // queue with those settings under ours.
    if (!job.instance.empty()) {
        if (cups_dest_t *dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, job.destination.c_str(), job.instance.c_str())) {
            // Only names the job has not set are taken over: if sides is already in the list, the
            // instance's saved sides is skipped, while a setting only the instance has is added.
            for (int i = 0; i < dest->num_options; ++i)
                if (!cups.getOption(dest->options[i].name, count, options))
                    count = cups.addOption(dest->options[i].name, dest->options[i].value, count, &options);
            cups.freeDests(1, dest);
        }
    }
    const int jobId = cups.createJob(CUPS_HTTP_DEFAULT, job.destination.c_str(), job.title.c_str(), count, options);
    // Freed before the check of the id, so the early return releases the list too. Without a job
    // id there is nothing to cancel.
    cups.freeOptions(count, options);
    if (jobId <= 0)
        return false;
    bool sent = cups.startDocument(CUPS_HTTP_DEFAULT, job.destination.c_str(), jobId, job.title.c_str(),
                                   CUPS_FORMAT_PDF, 1) == HTTP_STATUS_CONTINUE;
    sent = sent && cups.writeRequestData(CUPS_HTTP_DEFAULT, job.pdf.constData(), size_t(job.pdf.size()))
                       == HTTP_STATUS_CONTINUE;
    // The call stands left of the && so that it also runs after a failed start or write; the
    // earlier failure still keeps sent false.
    sent = cups.finishDocument(CUPS_HTTP_DEFAULT, job.destination.c_str()) == IPP_STATUS_OK && sent;
    // A job that was created but not fully delivered would otherwise stay behind on the queue.
    if (!sent)
        cups.cancelJob(CUPS_HTTP_DEFAULT, job.destination.c_str(), jobId, 0);
    return sent;
}
}  // namespace

// Fills either file or printer, not both; SendPrintJob takes a non-empty file as the sign that no
// printer is involved.
PrintChoices PrintChoices::From(QPrinter &printer)
{
    PrintChoices choices;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        choices.file = printer.outputFileName();
    else
        choices.printer = printer.printerName();
    choices.copies = printer.copyCount();
    choices.collate = printer.collateCopies();
    choices.duplex = printer.duplex();
    choices.orientation = printer.pageLayout().orientation();
    choices.color = printer.colorMode() == QPrinter::Color;
    choices.media = printer.pageLayout().pageSize().key();
    // A missing value turns into an empty list, and CupsJobOptions then works from the other
    // fields alone.
    if (QPrintEngine *engine = printer.printEngine())
        choices.dialogOptions = engine->property(CupsOptionsProperty).toStringList();
    return choices;
}

// The dialog's own settings go in first and the fields of choices after them. As set replaces the
// value of a name already present, each name appears once and the fields win: a sides value from
// the dialog is overwritten by the one sides() gives.
QList<std::pair<QByteArray, QByteArray>> CupsJobOptions(const PrintChoices &choices)
{
    QList<std::pair<QByteArray, QByteArray>> options;
    const auto set = [&options](const QByteArray &name, const QByteArray &value) {
        for (auto &option : options)
            if (option.first == name) {
                option.second = value;
                return;
            }
        options.append({name, value});
    };
    static const QList<QByteArray> laidOutAlready{"page-ranges", "landscape", "orientation-requested"};
    // Steps by pairs and needs a value after each name: five strings give the pairs at 0 and 2,
    // and the lone name at 4 is left out.
    for (qsizetype i = 0; i + 1 < choices.dialogOptions.size(); i += 2) {
        const QByteArray name = choices.dialogOptions.at(i).toUtf8();
        if (!name.isEmpty() && !laidOutAlready.contains(name))
            set(name, choices.dialogOptions.at(i + 1).toUtf8());
    }
    // With no paper name, a media value from the dialog's settings stays in force. The copy count
    // below is raised to at least 1, so 0 is sent as 1.
    if (!choices.media.isEmpty())
        set("media", choices.media.toUtf8());
    set("copies", QByteArray::number(qMax(1, choices.copies)));
    set("multiple-document-handling",
        choices.collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies");
    set("sides", sides(choices));
    set("print-color-mode", choices.color ? "color" : "monochrome");
    return options;
}

void SendPrintJob(const PrintChoices &choices, const QString &title, const QByteArray &pdf)
{
    if (!choices.file.isEmpty()) {
        const QString file = choices.file;
        std::thread([file, pdf] {
            // Written whole or not at all: a print ended halfway leaves no broken file.
            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit())
                std::fprintf(stderr, "quillmoor: the printed PDF could not be written\n");
        }).detach();
        return;
    }
    Delivery job;
    // "Office/draft" has its slash at 6 and gives the destination "Office" and the instance
    // "draft". Without a slash the index is -1, for which left() returns the whole name, and the
    // instance stays empty.
    const qsizetype slash = choices.printer.indexOf(u'/');
    job.destination = choices.printer.left(slash).toStdString();
    if (slash >= 0)
        job.instance = choices.printer.mid(slash + 1).toStdString();
    job.title = title.toStdString();
    for (const auto &[name, value] : CupsJobOptions(choices))
        job.options.emplace_back(name.toStdString(), value.toStdString());
    job.pdf = pdf;
    // Loaded here, on the caller's thread, before the job's thread starts.
    const CupsLibrary *cups = CupsLibrary::Get();
    if (!cups) {
        std::fprintf(stderr, "quillmoor: the print could not be sent: the CUPS library (libcups.so.2) is missing\n");
        return;
    }
    std::thread([cups, job = std::move(job)] {
        if (!toCups(*cups, job))
            std::fprintf(stderr, "quillmoor: the printer refused the print: %s\n", cups->lastErrorString());
    }).detach();
}
