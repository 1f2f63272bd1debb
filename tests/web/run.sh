#!/usr/bin/env bash
# Builds the page with the project's own command, installs the pinned test tools, and runs the
# page's tests in headless Chromium.
#   bash tests/web/run.sh <expected_screens tool> [test files...]
set -euo pipefail
export DESSIN_EXPECTED_SCREENS=$(realpath "$1")
shift
cd "$(dirname "$0")/../.."
bash scripts/web.sh --build
cd tests/web
npm ci --no-audit --no-fund --loglevel=error
exec node --test "$@"
