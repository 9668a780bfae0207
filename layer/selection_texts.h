#pragma once

#include "line_records.h"
#include "shown_text.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

class SelectionTexts;

// A selection's text for the X selection, a drag or the clipboard. Qt asks for one on every change
// of the selection, and building it takes as long as the selection is big, so it is built only
// when someone asks for its text, or before the text it was taken from changes.
class SelectionData : public QMimeData {
public:
    SelectionData(const SelectionTexts& texts, const QTextCursor& cursor);

    void Settle();
    // The text it was taken from goes: from now on it gives no text.
    void Forget() { texts_ = nullptr; }
    // Whether it was taken from the editor of texts, which still holds that text.
    bool From(const SelectionTexts& texts) const { return Source() == &texts; }
    // The selection it was taken from, in the editor that still holds it.
    QTextCursor Selected(QTextDocument* doc) const;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    // The editor's selection texts, while the editor still holds the text this was taken from.
    const SelectionTexts* Source() const;
    QString Build(const SelectionTexts& texts) const;

    mutable const SelectionTexts* texts_;
    int start_;
    int end_;
    std::uint64_t revision_;
    mutable std::optional<QString> built_;
};

// The selection's text as the clipboard, the X selection and drags get it from an editor: the
// characters its bytes stand for, each break as its own bytes. Invariant: a SelectionData handed
// out gives the text of the selection it was taken from, or no text at all once that text is gone;
// never other bytes. Only the data handed out and not yet settled or released can still give a
// text: when the editor goes, this releases them.
class SelectionTexts {
public:
    // For editor, whose lines records and view give the bytes of.
    SelectionTexts(const QPlainTextEdit& editor, const LineRecords& records, const shown_text::View& view)
        : editor_(editor), records_(records), view_(view) {}
    ~SelectionTexts() { Release(); }
    SelectionTexts(const SelectionTexts&) = delete;
    SelectionTexts& operator=(const SelectionTexts&) = delete;

    // A selection text for cursor's selection, not yet built.
    QMimeData* HandOut(const QTextCursor& cursor) const;
    // Selection texts handed out and not yet built. The one put on the clipboard is built at once
    // (SettleCopied); the others (the X selection's, a drag's) before an edit (Settle), from the
    // text they were taken from. When the whole text is replaced or the editor goes, they give no
    // text (Release).
    void Settle() const;
    void SettleCopied() const;
    void Release() const;
    // Every change to the document counts, so that a selection text handed out can tell whether the
    // text it was taken from is still there.
    void TextChanged() { ++revision_; }
    std::uint64_t Revision() const { return revision_; }
    // The text the clipboard gets for cursor's selection: each break as its own bytes.
    QString ClipboardText(const QTextCursor& cursor) const;
    const QPlainTextEdit& Editor() const { return editor_; }

private:
    // The selection as shown, with its breaks.
    shown_text::Typed Selection(const QTextCursor& cursor) const;

    const QPlainTextEdit& editor_;
    const LineRecords& records_;
    const shown_text::View& view_;
    std::uint64_t revision_ = 0;
    mutable std::vector<QPointer<SelectionData>> handedOut_;
};
