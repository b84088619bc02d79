# SPDX-License-Identifier: MIT
# Nearly every file includes Qt, QCoro and the JSON library, whose headers take most of a file's
# compile time; parsed once per target instead of once per file, they cut a clean build roughly in
# half. The test executables, all compiled with the same Qt modules, share the one made for
# velmo_test_support.
#
# velmo_precompile_headers(<target> [QUICK] [TEST])     QUICK adds Qt Quick's and QML's headers,
#                                                      TEST adds Qt Test's
# velmo_precompile_headers(<target> HEADERS <h...>)    these alone (a target without Qt Gui)
# velmo_reuse_precompiled_headers(<target> <from>)      <target> uses <from>'s, built once
option(VELMO_PRECOMPILE_HEADERS "Parse the libraries' common headers once per target" ON)

set(velmo_pch_core
    <algorithm> <chrono> <functional> <memory> <optional> <utility> <vector>
    <QByteArray> <QColor> <QDateTime> <QDir> <QFile> <QFileInfo> <QImage> <QJsonArray>
    <QJsonDocument> <QJsonObject> <QList> <QNetworkAccessManager> <QNetworkReply> <QObject>
    <QPainter> <QPainterPath> <QRegularExpression> <QString> <QStringList> <QTimer> <QUrl>
    <QUrlQuery> <QCoroTask> <QCoroNetworkReply> <nlohmann/json.hpp>)
set(velmo_pch_quick
    <QQmlApplicationEngine> <QQmlEngine> <QQuickItem> <QQuickWindow>
    <QSGNode> <QtQml/qqmlprivate.h> <QtQml/qqmlregistration.h>)
set(velmo_pch_test <QSignalSpy> <QTemporaryDir> <QTest>)

function(velmo_precompile_headers target)
    if(NOT VELMO_PRECOMPILE_HEADERS)
        return()
    endif()
    cmake_parse_arguments(ARG "QUICK;TEST" "" "HEADERS" ${ARGN})
    if(ARG_HEADERS)
        target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
        return()
    endif()
    set(headers ${velmo_pch_core})
    if(ARG_QUICK)
        list(APPEND headers ${velmo_pch_quick})
    endif()
    if(ARG_TEST)
        list(APPEND headers ${velmo_pch_test})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(velmo_reuse_precompiled_headers target from)
    if(VELMO_PRECOMPILE_HEADERS)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()
