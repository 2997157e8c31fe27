#include "app/browser/PageMessageBox.h"
#include "ui_PageMessageBox.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

namespace {
QString shownPart(const QString &message)
{
    if (message.size() <= PageMessageBox::MaxShownCharacters)
        return message;
    return message.left(PageMessageBox::MaxShownCharacters) + QStringLiteral("…");
}
}  // namespace

PageMessageBox::PageMessageBox(Kind kind, const QString &originLine, const QString &message, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PageMessageBox>())
{
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    // A dialog frame with the close button only; the box takes the size of its contents.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->origin->setText(originLine);
    ui->message->setPlainText(shownPart(message));
    ui->message->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    ui->message->viewport()->setAutoFillBackground(false);
    ui->message->setVisible(!message.isEmpty());
    ui->answer->setVisible(kind == Kind::Prompt);
    ui->optOut->setVisible(false);

    const QStyle::StandardPixmap icon = kind == Kind::Alert      ? QStyle::SP_MessageBoxInformation
                                        : kind == Kind::Resubmit ? QStyle::SP_MessageBoxWarning
                                                                 : QStyle::SP_MessageBoxQuestion;
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    ui->icon->setPixmap(style()->standardIcon(icon, nullptr, this).pixmap(iconSize, iconSize));
    ui->icon->setAccessibleName(kind == Kind::Alert      ? QStringLiteral("信息")
                                : kind == Kind::Resubmit ? QStringLiteral("警告")
                                                         : QStringLiteral("问题"));

    QPushButton *main = nullptr;
    if (kind == Kind::LeavePage) {
        ui->buttons->addButton(QStringLiteral("离开此页"), QDialogButtonBox::AcceptRole);
        main = ui->buttons->addButton(QStringLiteral("留在此页"), QDialogButtonBox::RejectRole);
    } else if (kind == Kind::Resubmit) {
        // A form sent again can be a second order: Enter alone must not send it.
        ui->buttons->addButton(QStringLiteral("重新提交"), QDialogButtonBox::AcceptRole);
        main = ui->buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    } else {
        main = ui->buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
        if (kind != Kind::Alert)
            ui->buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    }
    main->setDefault(true);
    // The keyboard starts on the answer, never on the opt-out: a key meant for the box must
    // not silence the page.
    if (kind == Kind::Prompt)
        ui->answer->setFocus();
    else
        main->setFocus();
}

PageMessageBox::~PageMessageBox() = default;

void PageMessageBox::OfferOptOut()
{
    m_optOutOffered = true;
    ui->optOut->setVisible(true);
}

bool PageMessageBox::OptedOut() const { return m_optOutOffered && ui->optOut->isChecked(); }

void PageMessageBox::SetAnswer(const QString &text) { ui->answer->setText(text); }

QString PageMessageBox::Answer() const { return ui->answer->text(); }

void PageMessageBox::showEvent(QShowEvent *event)
{
    fitToScreen();
    QDialog::showEvent(event);
}

void PageMessageBox::fitToScreen()
{
    // The text field is as tall as its text, up to about half the screen; beyond that it
    // scrolls. Its width follows the screen too, so one long word cannot stretch the box.
    const QScreen *screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int width = qMin(480, available.width() * 3 / 5);
    QTextDocument *document = ui->message->document();
    document->setTextWidth(width - 2 * ui->message->frameWidth());
    const int wanted = int(document->size().height()) + 2 * ui->message->frameWidth() + 2;
    ui->message->setFixedSize(width, qMin(wanted, available.height() / 2));
}
