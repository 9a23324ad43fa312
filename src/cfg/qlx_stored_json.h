#pragma once
// How the stores read their JSON files.

#include "cfg/qlx_json_utils.h"

#include <QByteArray>

namespace qlxjson {
// A stored file's JSON, as the stores read it: a number beyond any real the
// reader can hold (1e400) is read as the largest real of its sign, which no
// field takes, so that it costs its own key and not the whole file.
// Discarded when the text is no JSON.
ojson parseStored(const QByteArray &bytes);
} // namespace qlxjson
