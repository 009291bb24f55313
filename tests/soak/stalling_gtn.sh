#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A gtn whose script stops being typed: one key, then two virtual hours to --max-ticks.
for arg in "$@"; do
  case "$arg" in --trace=*) trace="${arg#--trace=}" ;; esac
done
mkdir -p "$(dirname "$trace")"
printf '0 589891 key 32 57\n7200000000 720967 exit 4\n' >"$trace"
exit 4
