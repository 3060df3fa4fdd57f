# The fuzz targets, shared by the libFuzzer build (fuzz/CMakeLists.txt) and the seed replay of
# the main build (fuzz/replay): per target its name, its source, its seeds and the main build's
# libraries it needs, separated by commas. The seeds are one or more places joined by "+": a
# folder under corpus/, "@name" a folder of the shared test data (real records, read where they
# lie and never copied in; left out where a clone has none), ":path" a file or folder of the
# repository.
set(QR_FUZZ_TARGETS
    "fuzz_unpack|FuzzUnpack.cpp|unpack|database"
    "fuzz_keys|FuzzKeys.cpp|keys|database"
    "fuzz_remote_replies|FuzzRemoteReplies.cpp|remote-replies|database,session"
    "fuzz_server_requests|FuzzServerRequests.cpp|server-requests|qrserve_core"
    "fuzz_withheld_files|FuzzWithheldFiles.cpp|withheld-files|qrserve_core"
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
    "fuzz_script_protocol|FuzzScriptProtocol.cpp|script-protocol|script"
    "fuzz_query_form|FuzzQueryForm.cpp|query-form|mainwindow"
    "fuzz_query_backfile|FuzzQueryBackFile.cpp|query-backfile|mainwindow"
    "fuzz_page_calls|FuzzPageCalls.cpp|page-calls|query,browser"
    "fuzz_marc_import|FuzzMarcImport.cpp|marc-import+@unimarc+@not-unimarc|mkcatalog_core"
    "fuzz_record_table|FuzzRecordTable.cpp|record-table|database"
    "fuzz_registry_document|FuzzRegistryDocument.cpp|registry-document+:demo/registry/registry.json|session"
    "fuzz_frames|FuzzFrames.cpp|frames|session"
    "fuzz_page_templates|FuzzPageTemplates.cpp|page-templates+:demo/registry/pages/it|present"
    "fuzz_help_files|FuzzHelpFiles.cpp|help-files|rtx"
    "fuzz_client_replies|FuzzClientReplies.cpp|client-replies|query,database,session"
    "fuzz_query_count|FuzzQueryCount.cpp|query-count|query,database,session"
    "fuzz_demo_loans|FuzzDemoLoans.cpp|demo-loans+:demo/registry/loans/demo-loans.txt+:tests/loans/golden/summary.xml|demoloans,session"
    "fuzz_log_config|FuzzLogConfig.cpp|log-config|ui"
    "fuzz_setup_packets|FuzzSetupPackets.cpp|setup-packets|setupactions,session"
    "fuzz_loan_answer|FuzzLoanAnswer.cpp|loan-answer|loans,session"
    "fuzz_query_snapshot|FuzzQuerySnapshot.cpp|query-snapshot|mainwindow"
    "fuzz_page_parts|FuzzPageParts.cpp|page-parts|startup"
    "fuzz_server_loop|FuzzServerLoop.cpp|server-loop|qrserve_core"
    "fuzz_connection_places|FuzzConnectionPlaces.cpp|connection-places|qrserve_core"
    "fuzz_waiting_connections|FuzzWaitingConnections.cpp|waiting-connections|qrserve_core"
    "fuzz_client_loop|FuzzClientLoop.cpp|client-loop|session"
    "fuzz_image_names|FuzzImageNames.cpp|image-names|session"
    "fuzz_loan_page|FuzzLoanPage.cpp|loan-page|loans,session"
    "fuzz_export_page|FuzzExportPage.cpp|export-page|qr_output"
    "fuzz_page_clipboard|FuzzPageClipboard.cpp|page-clipboard|browser"
    "fuzz_index_words|FuzzIndexWords.cpp|index-words|rtx,mkcatalog_core"
    "fuzz_download_answers|FuzzDownloadAnswers.cpp|download-answers|setupactions"
    "fuzz_link_remove|FuzzLinkRemove.cpp|link-remove|browselist")

# qr_fuzz_seeds(CORPUS OUT): the existing places of a target's seeds as absolute paths.
function(qr_fuzz_seeds corpus out)
    string(REPLACE "+" ";" _places "${corpus}")
    set(_paths)
    foreach(_place IN LISTS _places)
        if(_place MATCHES "^@(.*)")
            set(_path "${PROJECT_SOURCE_DIR}/../shared/data/${CMAKE_MATCH_1}")
        elseif(_place MATCHES "^:(.*)")
            set(_path "${PROJECT_SOURCE_DIR}/${CMAKE_MATCH_1}")
        else()
            set(_path "${PROJECT_SOURCE_DIR}/fuzz/corpus/${_place}")
        endif()
        get_filename_component(_path "${_path}" ABSOLUTE)
        if(EXISTS "${_path}")
            list(APPEND _paths "${_path}")
        endif()
    endforeach()
    set(${out} ${_paths} PARENT_SCOPE)
endfunction()
