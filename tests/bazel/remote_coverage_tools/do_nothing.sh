#!/bin/sh
# Coverage is not collected in this workspace.
exit 0
