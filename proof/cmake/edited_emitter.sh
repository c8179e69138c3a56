#!/usr/bin/env bash
# A model emitter that writes another model than the record's: it runs the real one
# ($REAL_EMITTER) and applies the sed script $EMITTER_EDIT to the Gappa model.  The
# negative tests of the model check use it; an edit that no longer changes the model is
# an error of the test, not a pass.
set -euo pipefail
"$REAL_EMITTER" "$1"
cp "$1/evaluation.g" "$1/evaluation.g.real"
sed -i -e "$EMITTER_EDIT" "$1/evaluation.g"
if cmp -s "$1/evaluation.g" "$1/evaluation.g.real"; then
  echo "edited_emitter: '$EMITTER_EDIT' changes nothing in the model" >&2
  exit 1
fi
rm "$1/evaluation.g.real"
