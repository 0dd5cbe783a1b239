// SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// Passwords never reach the user's eyes: every form a database location can carry one in,
// with the text around it kept as it was; and every message box passes through it.
#include <gtest/gtest.h>

#include "platform/MessageBox.h"
#include "platform/Secrets.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(SecretsTest, EveryFormOfPasswordIsHiddenAndNothingElse) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"postgresql://till1:s3cret@backoffice/shop", "postgresql://till1:********@backoffice/shop"},
      {"PostgreSQL://till1:s3cret@backoffice/shop", "PostgreSQL://till1:********@backoffice/shop"},
      {"  postgres://till1:s%40cret@backoffice:5433/shop ",
       "  postgres://till1:********@backoffice:5433/shop "},
      {"postgresql://till1:s@cret@backoffice/shop", "postgresql://till1:********@backoffice/shop"},
      {"postgresql://backoffice/shop?user=till1&password=s3cret&sslmode=require",
       "postgresql://backoffice/shop?user=till1&password=********&sslmode=require"},
      {"password=s3cret host=backoffice dbname=shop",
       "password=******** host=backoffice dbname=shop"},
      {"host=backoffice PASSWORD = 's3 cr\\'et' dbname=shop",
       "host=backoffice PASSWORD = ******** dbname=shop"},
      {"host=backoffice sslpassword=s3cret", "host=backoffice sslpassword=********"},
      {"dbname=postgresql://till1:s3cret@backoffice/shop",
       "dbname=postgresql://till1:********@backoffice/shop"},
      {"Could not find file '/shops/password=s3cret host=x'",
       "Could not find file '/shops/password=******** host=x'"},
      // Nothing that is no password changes.
      {"postgresql://till1@backoffice:5432/shop", "postgresql://till1@backoffice:5432/shop"},
      {"host=backoffice passwordless=yes mypassword=x",
       "host=backoffice passwordless=yes mypassword=x"},
      {"The database file '/srv/shop/db2.mdb' is locked by another program",
       "The database file '/srv/shop/db2.mdb' is locked by another program"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::WithoutSecrets(c.text), c.shown) << c.text;
}

TEST(SecretsTest, NoMessageBoxShowsAPassword) {
  testsupport::BoxRecorder boxes;
  platform::MessageBoxRequest box;
  box.caption = "sales";
  box.text = "Could not find file 'PostgreSQL://till1:s3cret@backoffice/shop'";
  platform::ShowMessageBox(box);
  const auto shown = boxes.Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Could not find file 'PostgreSQL://till1:********@backoffice/shop'");
}

}  // namespace
