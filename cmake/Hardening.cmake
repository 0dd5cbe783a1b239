# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# The hardening Debian builds its packages with, as dpkg-buildflags gives it with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all on Debian 12: checked buffer functions, stack
# protection, format strings checked, and relocations made read-only once all of them are bound
# at start (relro, bindnow). GCC builds position-independent programs there by default.
# tests/install/package_test.sh compares these with what dpkg-buildflags gives, and has lintian
# check the packaged programs.
# The sanitizer build goes without: AddressSanitizer brings its own checked functions.
option(SALES_HARDENING "Build with Debian's hardening flags" ON)
if(SALES_HARDENING AND NOT SALES_SANITIZE)
  # _FORTIFY_SOURCE works only on optimised code; glibc warns without it (an error here).
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>" -Wdate-time
                      -fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
