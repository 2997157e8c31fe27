#pragma once

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QPrinter>
#include <QString>
#include <QStringList>

#include <utility>

// What the user chose in the print dialog, as the job is made from it. The engine lays the
// page out as a PDF (vector text, the chosen paper, margins and pages); the PDF then goes to
// the chosen CUPS printer as it is, or into the chosen file.
struct PrintChoices {
    // The CUPS destination, "name" or "name/instance"; empty when the PDF goes to a file.
    QString printer;
    QString file;
    int copies = 1;
    bool collate = false;
    QPrinter::DuplexMode duplex = QPrinter::DuplexNone;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    bool color = true;
    // The paper's name as CUPS knows it ("A4", "Letter").
    QString media;
    // The dialog's own CUPS settings (pages per sheet, banner pages, when to print...), as
    // name, value, name, value...
    QStringList dialogOptions;

    static PrintChoices From(QPrinter &printer);
};

// The CUPS job's options for the choices. The pages and their orientation are in the PDF
// already: the dialog's page range and orientation are not sent again.
QList<std::pair<QByteArray, QByteArray>> CupsJobOptions(const PrintChoices &choices);

// Sends the laid-out pages on their way without holding the caller. The work runs on a thread
// of its own that touches nothing but its own copies, so the program may end meanwhile: that
// ends the job, and nothing else (CUPS drops a job whose document never finished).
void SendPrintJob(const PrintChoices &choices, const QString &title, const QByteArray &pdf);
