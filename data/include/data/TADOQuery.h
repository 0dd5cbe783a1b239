// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// A query dataset: its command text run through TADOConnection.
#pragma once

#include <string>
#include <vector>

#include "data/TADOConnection.h"
#include "data/TDataSet.h"

namespace data {

// Creating one fails with EOleSysError like TADOConnection when the component-object runtime
// is not joined. Opening opens the connection first when it is closed; its failure is this
// dataset's.
class TADOQuery : public TDataSet {
 public:
  explicit TADOQuery(platform::TComponent* owner);
  ~TADOQuery() override;  // closes (no post) and leaves its connection
  const char* ClassName() const override { return "TADOQuery"; }

  TADOConnection* Connection() const { return connection_; }
  // Closes the dataset first when it is open.
  void SetConnection(TADOConnection* connection);
  // The query's lines; the command text is each line followed by CR LF.
  const std::vector<std::string>& SQL() const { return sql_; }
  void SetSQL(std::vector<std::string> lines) { sql_ = std::move(lines); }
  std::string CommandText() const;

  // Design settings: Connection (a reference), SQL (lines), CursorType, LockType, Active.
  void SetSetting(std::string_view name, const platform::DesignValue& value) override;
  void ResolveReferences(const platform::TComponent& root) override;

 protected:
  std::unique_ptr<engine::Recordset> OpenCursor() override;
  // The connection's connection string and the command text, while the connection is open.
  std::optional<BackgroundSource> BackgroundSourceOf() const override;

 private:
  TADOConnection* connection_ = nullptr;
  std::string connectionName_;
  std::vector<std::string> sql_;
};

}  // namespace data
