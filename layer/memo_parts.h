#pragma once

// What the editor's two units share (memo.cpp: its events; memo_whole_text.cpp: its whole-text
// changes). Not for use outside the editor.

#include "memo.h"
#include "work_progress.h"

#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFormat>
#include <QTimer>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace memo_parts {

// From this size on, a whole-text change goes in a part at a time while the event loop runs; and a
// document this large is destroyed a while after the text in its place shows.
constexpr std::size_t kLargeText = MemoSettings::kLargeText;

using line_records::ToQString;
using line_records::Utf16;

} // namespace memo_parts
