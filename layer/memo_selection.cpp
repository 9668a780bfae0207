#include "memo_parts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QTextBlock>

#include <algorithm>

// The selection's text as the clipboard, the X selection and drags get it: the characters its bytes
// stand for, each break as its own bytes. Invariant: a SelectionData handed out gives the text of
// the selection it was taken from, or no text at all once that text is gone; never other bytes.

using memo_parts::Utf16;
using shown_text::LineBreak;

void Memo::SettleHandedOut() const {
    if (handedOut_.empty())
        return;
    for (const QPointer<SelectionData>& data : handedOut_)
        if (data)
            data->Settle();
    handedOut_.clear();
}

void Memo::ReleaseHandedOut() const {
    for (const QPointer<SelectionData>& data : handedOut_)
        if (data)
            data->Forget();
    handedOut_.clear();
}

void Memo::SettleCopied() const {
    if (handedOut_.empty())
        return;
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    for (const QPointer<SelectionData>& data : handedOut_)
        if (data && data == copied)
            data->Settle();
}

shown_text::Typed Memo::Selection(const QTextCursor& cursor) const {
    shown_text::Typed selection;
    const QString selected = cursor.selectedText(); // a U+2029 for each break
    selection.text.reserve(static_cast<std::size_t>(selected.size()));
    QTextBlock block = document()->findBlock(cursor.selectionStart());
    for (const char16_t c : Utf16(selected)) {
        if (c != QChar::ParagraphSeparator) {
            selection.text += c;
            continue;
        }
        block = block.next();
        const LineBreak kind = records_.Before(block);
        // A soft break is not part of the text.
        if (kind != LineBreak::Soft) {
            selection.text += u'\n';
            selection.breaks.push_back(kind);
        }
    }
    return selection;
}

QString Memo::ClipboardText(const QTextCursor& cursor) const {
    // The clipboard gets the characters the bytes stand for, each break as its own bytes.
    const shown_text::Typed selection = Selection(cursor);
    QString text;
    if (view_ == shown_text::View::Utf8) {
        const std::string bytes = shown_text::Bytes(view_, selection.text, selection.breaks);
        // Every character, a BOM at the start included.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    } else {
        text.reserve(static_cast<qsizetype>(selection.text.size() + selection.breaks.size()));
        std::size_t k = 0;
        for (const char16_t c : selection.text) {
            if (c == u'\n') {
                const std::string_view b = shown_text::BreakBytes(selection.breaks[k++]);
                text += QLatin1StringView(b.data(), static_cast<qsizetype>(b.size()));
            } else {
                text += QChar(c);
            }
        }
    }
    return text;
}

QMimeData* Memo::createMimeDataFromSelection() const {
    auto* data = new SelectionData(*this, textCursor());
    std::erase_if(handedOut_, [](const QPointer<SelectionData>& d) { return d.isNull(); });
    handedOut_.emplace_back(data);
    return data;
}
