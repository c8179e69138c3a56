#!/bin/sh
# Runs a command as a user without root's privileges, so that the kernel's permission
# checks apply: as nobody when run as root, as the calling user otherwise.
#   unprivileged.sh COMMAND [ARG...]
if [ "$(id -u)" = 0 ]; then
  exec setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
fi
exec "$@"
