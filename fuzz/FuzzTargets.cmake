# The fuzz targets, shared by the libFuzzer project (fuzz/CMakeLists.txt) and the seed replay of
# the main build (fuzz/replay): per target its name, its source, its seed folder under corpus/
# and the main build's libraries it needs, separated by commas.
set(QR_FUZZ_TARGETS
    "fuzz_unpack|FuzzUnpack.cpp|unpack|database"
    "fuzz_keys|FuzzKeys.cpp|keys|database"
    "fuzz_remote_replies|FuzzRemoteReplies.cpp|remote-replies|database,session"
    "fuzz_server_requests|FuzzServerRequests.cpp|server-requests|qrserve_core"
    "fuzz_iso2709|FuzzIso2709.cpp|iso2709|mkcatalog_core"
    "fuzz_registry|FuzzRegistry.cpp|registry|winreg"
    "fuzz_ini|FuzzIni.cpp|ini|rtx"
    "fuzz_set_files|FuzzSetFiles.cpp|set-files|rtx"
    "fuzz_query_rows|FuzzQueryRows.cpp|query-rows|query"
    "fuzz_decompress|FuzzDecompress.cpp|decompress|rtx"
    "fuzz_dvq_link|FuzzDvqLink.cpp|dvqlink|mainwindow"
    "fuzz_query_expr|FuzzQueryExpr.cpp|query_expr|query"
    "fuzz_unpack_files|FuzzUnpackFiles.cpp|unpack-files|rtx"
    "fuzz_shell_link|FuzzShellLink.cpp|shell-link|autolist"
    "fuzz_script_protocol|FuzzScriptProtocol.cpp|script-protocol|script")
