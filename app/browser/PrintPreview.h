#pragma once

#include <QByteArray>
#include <QBuffer>
#include <QDialog>

class QPdfDocument;

// The pages as they will print: the engine's PDF of the page, laid out with the print dialog's
// choices, shown before it goes to the printer or file. It shows that finished PDF and nothing
// else, so it never has the engine draw while it paints, and what the user sees is what
// prints. "打印" sends it (Accepted), "取消" drops it.
class PrintPreview : public QDialog {
    Q_OBJECT
public:
    PrintPreview(const QByteArray &pdf, const QString &destination, QWidget *parent);

    static QString Title();

private:
    QBuffer m_buffer;
    QPdfDocument *m_document;
};
