#pragma once
// How the stores read their JSON files, and when two of them say the same.

#include "cfg/qlx_json_utils.h"

#include <QByteArray>

namespace qlxjson {
// A stored file's JSON, as the stores read it: a number beyond any real the
// reader can hold (1e400) is read as the largest real of its sign, which no
// field takes, so that it costs its own key and not the whole file.
// Discarded when the text is no JSON.
ojson parseStored(const QByteArray &bytes);
// Whether two decoded texts say the same: objects with the same keys, in any
// order, holding the same; arrays alike in order; numbers of the same kind
// and value (1 and 1.0 are read differently), texts, truths and nulls equal.
bool sameContent(const ojson &a, const ojson &b);
} // namespace qlxjson
