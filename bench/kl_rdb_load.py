# The peer of verification_bench: KLayout loading the same errors as a report database (.lyrdb).
# Run as: KL_RDB_FILE=errors.lyrdb klayout -b -r bench/kl_rdb_load.py
import os
import time

import pya

path = os.environ["KL_RDB_FILE"]
start = time.time()
rdb = pya.ReportDatabase("bench")
rdb.load(path)
seconds = time.time() - start
print("case=klayout_rdb_load errors=%d seconds=%.4f" % (rdb.num_items(), seconds))
