// The program's one database connection: a parameter list, a state, and connect on demand.
#pragma once

#include "firebird.h"
#include "parameter_list.h"

namespace quelvar {

class Connection {
public:
    enum class State { Closed, Connecting, Open };

    explicit Connection(ParameterList params);

    ParameterList& params() { return m_params; }
    const ParameterList& params() const { return m_params; }
    State state() const { return m_state; }

    // Opens the database named by the parameters `Database`, `User_Name` and `Password`; the state
    // reads Connecting while the client works and Closed again when it fails.
    void open();
    void close();
    // After a failed statement: an attachment that the server no longer answers (it went down or
    // cut the attachment off) is let go, so that the next use connects anew instead of failing
    // the same way until the company is entered again.
    void closeIfLost();
    // The open attachment, opening it first with the parameters held now when it is closed.
    fb::Attachment& attachment();

private:
    ParameterList m_params;
    State m_state = State::Closed;
    fb::Attachment m_attachment;
};

} // namespace quelvar
