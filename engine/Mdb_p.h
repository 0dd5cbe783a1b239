// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// RAII owners of libmdb's handles (private to engine/: no other folder sees libmdb or glib).
#pragma once

// Debian's mdbtools.h uses glib's types without including glib.h first on every path.
#include <glib.h>
#include <mdbtools.h>

#include <memory>

namespace engine::mdb {

struct HandleCloser {
  void operator()(MdbHandle* handle) const { mdb_close(handle); }
};
// An open file with its catalog; closing it frees the catalog entries too.
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFreer {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
// A table definition with its columns and indexes, freed together.
using Table = std::unique_ptr<MdbTableDef, TableFreer>;

}  // namespace engine::mdb
