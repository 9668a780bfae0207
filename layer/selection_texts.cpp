/*
 * Gives the clipboard, drags and the X selection the text of an editor selection, built late.
 * HandOut returns a SelectionData holding two positions and a revision but no text yet; a request
 * for the text goes through Source, which checks the revision, and Build to ClipboardText.
 * SelectionTexts keeps weak pointers to what it handed out, so that Settle can fix the texts
 * before an edit and Release can cut them off. Settle has to run before TextChanged: after it the
 * revisions differ and no text comes out.
 */
#include "selection_texts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <string>
#include <string_view>

using line_records::Utf16;
using shown_text::LineBreak;

void SelectionTexts::Settle() const {
    if (handedOut_.empty())
        return;
    for (const QPointer<SelectionData>& data : handedOut_)
        if (data)
            data->Settle();
    handedOut_.clear();
}

void SelectionTexts::Release() const {
    for (const QPointer<SelectionData>& data : handedOut_)
        if (data)
            data->Forget();
    handedOut_.clear();
}

void SelectionTexts::SettleCopied() const {
    if (handedOut_.empty())
        return;
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // Settled data stays in the list; a later Settle finds its source gone and leaves its text
    // alone.
    for (const QPointer<SelectionData>& data : handedOut_)
        if (data && data == copied)
            data->Settle();
}

shown_text::Typed SelectionTexts::Selection(const QTextCursor& cursor) const {
    shown_text::Typed selection;
    const QString selected = cursor.selectedText(); // a U+2029 for each break
    selection.text.reserve(static_cast<std::size_t>(selected.size()));
    QTextBlock block = editor_.document()->findBlock(cursor.selectionStart());
    for (const char16_t c : Utf16(selected)) {
        if (c != QChar::ParagraphSeparator) {
            selection.text += c;
            continue;
        }
        // The kind of a break is looked up by the block after it, so block moves on first. Lines
        // a, b and c with a soft break before c give a, '\n', b, c and a single entry in breaks.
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

QString SelectionTexts::ClipboardText(const QTextCursor& cursor) const {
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
                // k stays in step because Selection adds one entry to breaks for each '\n' it
                // writes.
                const std::string_view b = shown_text::BreakBytes(selection.breaks[k++]);
                text += QLatin1StringView(b.data(), static_cast<qsizetype>(b.size()));
            } else {
                text += QChar(c);
            }
        }
    }
    return text;
}

QMimeData* SelectionTexts::HandOut(const QTextCursor& cursor) const {
    auto* data = new SelectionData(*this, cursor);
    // Entries whose data has been deleted are dropped here, so the list does not grow with each
    // change of the selection. The pointers do not own the data.
    std::erase_if(handedOut_, [](const QPointer<SelectionData>& d) { return d.isNull(); });
    handedOut_.emplace_back(data);
    return data;
}

SelectionData::SelectionData(const SelectionTexts& texts, const QTextCursor& cursor)
    : texts_(&texts), start_(cursor.selectionStart()), end_(cursor.selectionEnd()), revision_(texts.Revision()) {}

void SelectionData::Settle() {
    // setText stores the text in the base class; with texts_ null, formats and retrieveData then
    // answer from there. If the source was already gone, nothing is stored and there is no text.
    if (const SelectionTexts* texts = Source())
        setText(Build(*texts));
    texts_ = nullptr;
}

QTextCursor SelectionData::Selected(QTextDocument* doc) const {
    QTextCursor cursor(doc);
    cursor.setPosition(start_);
    cursor.setPosition(end_, QTextCursor::KeepAnchor);
    return cursor;
}

QStringList SelectionData::formats() const {
    return Source() ? QStringList{QStringLiteral("text/plain")} : QMimeData::formats();
}

QVariant SelectionData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (const SelectionTexts* texts = Source(); texts && mimeType == QLatin1String("text/plain")) {
        // Built once: the requests for each of its names on X come one after another.
        if (!built_)
            built_ = Build(*texts);
        return *built_;
    }
    return QMimeData::retrieveData(mimeType, type);
}

const SelectionTexts* SelectionData::Source() const {
    // Once cut, the link is not restored, so a text cached in built_ is withheld too.
    if (texts_ && texts_->Revision() != revision_)
        texts_ = nullptr; // changed behind our back: no text rather than another one
    return texts_;
}

QString SelectionData::Build(const SelectionTexts& texts) const {
    return built_ ? *built_ : texts.ClipboardText(Selected(texts.Editor().document()));
}
