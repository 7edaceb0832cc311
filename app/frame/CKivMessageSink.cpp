/*
 * Turns a message style into a QMessageBox's icon and buttons, then maps the clicked button back
 * to the style's answer code. In batch mode no box is shown: the text goes to stderr and to the
 * run's log, and the style's default answer is returned. ReportError is the path to stderr and
 * writes each message as one flushed UTF-8 line.
 */
#include "app/frame/CKivMessageSink.h"

#include "CommonNonMfcLib/StringUtil.h"
#include "app/services/CKivImages.h"
#include "app/workspace/BatchRunPolicy.h"
#include "app/workspace/Resource.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

using Sink = Zentrova::IMessageSink;

QMessageBox::Icon IconOf(unsigned style)
{
    // A box that names no icon gets its kind's: a question asks, anything else warns.
    if ((style & Sink::kIconMask) == 0) {
        const unsigned buttons = style & Sink::kButtonMask;
        // For example, MB_YESNO with no icon bits gets the Question icon, and MB_OK with no icon
        // bits gets Warning.
        return buttons == Sink::MB_YESNO || buttons == Sink::MB_YESNOCANCEL ? QMessageBox::Question
                                                                            : QMessageBox::Warning;
    }
    switch (style & Sink::kIconMask) {
    case Sink::MB_ICONSTOP:
        return QMessageBox::Critical;
    case Sink::MB_ICONQUESTION:
        return QMessageBox::Question;
    case Sink::MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case Sink::MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        // An icon value other than the four known ones gives a box with no icon.
        return QMessageBox::NoIcon;
    }
}

// Pairs a box button with the code the caller gets back; ShowTitledMessage walks the list both to
// pick the default button and to translate the click.
struct ButtonAnswer
{
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<ButtonAnswer> ButtonsOf(unsigned style)
{
    switch (style & Sink::kButtonMask) {
    case Sink::MB_OKCANCEL:
        return {{QMessageBox::Ok, Sink::IDOK}, {QMessageBox::Cancel, Sink::IDCANCEL}};
    case Sink::MB_YESNO:
        return {{QMessageBox::Yes, Sink::IDYES}, {QMessageBox::No, Sink::IDNO}};
    case Sink::MB_YESNOCANCEL:
        return {{QMessageBox::Yes, Sink::IDYES},
                {QMessageBox::No, Sink::IDNO},
                {QMessageBox::Cancel, Sink::IDCANCEL}};
    default:
        // Any button style other than the three listed, MB_OK included, gets a single OK button.
        return {{QMessageBox::Ok, Sink::IDOK}};
    }
}

} // namespace

void CKivMessageSink::SetBatch(bool batch, std::shared_ptr<Zentrova::BatchRunPolicy> policy)
{
    m_bBatch = batch;
    m_batch = std::move(policy);
}

void CKivMessageSink::ReportError(const std::u16string& text) const
{
    // A run ends once: its end is told once.
    if (text.starts_with(u"Dorvex batch run: exit code ") && m_exitReported.exchange(true))
        return;
    std::string narrow;
    try {
        narrow = Zentrova::WideToUtf8(text) + "\n";
    } catch (const std::range_error&) {
        // A failed conversion still produces a line, so the report is not silently dropped.
        narrow = "(a message that is not valid text)\n";
    }
    std::fwrite(narrow.data(), 1, narrow.size(), stderr);
    // Flushed at once so the line is out even if the process ends right after.
    std::fflush(stderr);
}

void CKivMessageSink::AppendToLog(const std::u16string& text)
{
    // The run emptied its log when it took it.
    if (m_batch)
        m_batch->AppendToLog(text);
}

int CKivMessageSink::ShowMessage(const std::u16string& text, unsigned style)
{
    return ShowTitledMessage(text, style, std::u16string(kProductTitle));
}

int CKivMessageSink::ShowTitledMessage(const std::u16string& text, unsigned style,
                                       const std::u16string& title)
{
    if (m_bBatch) {
        ReportError(text);
        AppendToLog(text);
        // The same answer the interactive box would preselect, so a batch run follows the path of
        // a user pressing Enter.
        return DefaultAnswer(style);
    }
    // An explicit owner wins; otherwise the box belongs to whatever window is active, or to none.
    QWidget* owner = m_owner ? m_owner : QApplication::activeWindow();
    QMessageBox box(IconOf(style), QString::fromStdU16String(title), QString::fromStdU16String(text),
                    QMessageBox::NoButton, owner);
    box.setWindowIcon(CKivImages::BitmapIcon(IDR_MAINFRAME));
    const auto buttons = ButtonsOf(style);
    const int defaultAnswer = DefaultAnswer(style);
    for (const auto& [button, answer] : buttons) {
        box.addButton(button);
        // The button whose answer equals DefaultAnswer(style) becomes the one Enter presses.
        if (answer == defaultAnswer)
            box.setDefaultButton(button);
    }
    // exec returns the standard button clicked; a value that matches none of the style's buttons
    // falls through to the switch below.
    const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& [button, answer] : buttons) {
        if (button == clicked)
            return answer;
    }
    // Closed with Esc or the close box: the box's cancel or no answer, or its only button's.
    switch (style & kButtonMask) {
    case MB_YESNO:
        return IDNO;
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}
