#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A gtn that does everything the soak must catch: a file beside the capture folder, a bad exit.
touch stray
[[ " $* " == *" --display=vga "* ]] && exit 1
exit 0
