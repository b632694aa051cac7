#!/usr/bin/python3
# A vendor's background worker written in Python: run by the system's interpreter, so only
# its unit and its script tell that it is not the system's. Holds MIB mebibytes.
#   vendor-worker.py MIB
import sys
import time

block = bytearray(int(sys.argv[1]) << 20)
for i in range(0, len(block), 4096):
    block[i] = 1
while True:
    time.sleep(3600)
