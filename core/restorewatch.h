#pragma once
#include "db/restoreclosure.h"

#include <QString>

// What a workstation's main window keeps an eye on while another workstation restores
// a backup. Each look asks, on a connection of its own to the server (without a
// database, so the restore neither refuses nor cuts it), whether the shop's database
// is closed. While the server itself is away (a restore of its data folder restarts
// it) the last thing seen holds: a shop seen closed stays closed until a look finds
// it open again.
class RestoreWatch {
  public:
    enum class Change {
        None,
        Closed, // closed now, or what is known of the restore changed
        Opened, // was closed, and is open again
    };

    // mainConnection: the shop connection whose server and database are watched.
    explicit RestoreWatch(const QString& mainConnection);
    ~RestoreWatch();
    RestoreWatch(const RestoreWatch&) = delete;
    RestoreWatch& operator=(const RestoreWatch&) = delete;

    Change look();
    bool closed() const { return closed_; }
    const db::Closure& closure() const { return closure_; }

  private:
    bool ask(db::Closure& seen);

    QString main_;
    QString name_;
    bool closed_ = false;
    db::Closure closure_;
};
