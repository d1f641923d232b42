#!/bin/sh
# Runs one compile through the compiler cache ($1), except the making of a
# precompiled header: the compiler's header remembers where the files it read
# lay, so one made in another clone and handed back by the cache would not
# know this clone's headers as read already, and every file using it would
# define their types twice.
cache=$1
shift
for arg in "$@"; do
  case $arg in
    *.gch) exec "$@" ;;
  esac
done
CCACHE_SLOPPINESS=pch_defines,time_macros exec "$cache" "$@"
