#pragma once
#include "core/regconfig.h"
#include "db/database.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A database server of the test's own, on a free port, in a folder of its own: an
// empty server to restore into, or a workstation's own server to replace. It is
// started and stopped by the same script as the program's.
class SecondServer {
  public:
    SecondServer() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port_ = probe.serverPort();
        probe.close();
    }
    ~SecondServer() { command("stop"); }

    QString dir() const { return tmp_.filePath("zeltaserver"); }
    int port() const { return port_; }
    QString script() const { return VEK_SOURCE_DIR "/scripts/dbserver"; }

    // Runs the script; empty when it succeeded, else what it said.
    QString command(const QString& what) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VEK_DB_DIR", dir());
        env.insert("VEK_DB_PORT", QString::number(port_));
        env.insert("VEK_CONFIG_DIR", tmp_.filePath("config"));
        env.insert("VEK_BIN", VEK_SOURCE_DIR "/build/vek");
        env.insert("VEK_DB_FAST", "1");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(script(), {what});
        p.waitForFinished(-1);
        return p.exitCode() == 0
                   ? QString()
                   : QString::fromUtf8(p.readAll()) + " (exit " + QString::number(p.exitCode()) + ")";
    }

    QString password() const {
        return RegConfig(QDir(tmp_.filePath("config")).filePath("ZELTA/ZeltaComercio.ini"))
            .ReadString("CONFIGURACION", "dbpassword", "");
    }

    db::ConnectionSettings settings(const QString& database = {}) const {
        db::ConnectionSettings s;
        s.host = "127.0.0.1";
        s.port = port_;
        s.user = "root";
        s.password = password();
        s.database = database;
        return s;
    }

    // Points a workstation's settings at this server, keeping its database names.
    void useIn(RegConfig& config) const {
        config.WriteString("CONFIGURACION", "ServidorRed", "127.0.0.1");
        config.WriteString("CONFIGURACION", "dbport", QString::number(port_));
        config.WriteString("CONFIGURACION", "dbuser", "root");
        config.WriteString("CONFIGURACION", "dbpassword", password());
    }

  private:
    QTemporaryDir tmp_;
    int port_ = 0;
};
