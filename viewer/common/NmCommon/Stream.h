// Byte-stream interfaces of the sockets and the datagram buffer.
#pragma once

#include <cstdint>

namespace NmCommon {

// Stream modes of Read and Write.
class ImStreamTypes {
public:
    enum EmMode : int { kKeepMode = 0, kBlocking = 1, kNonBlocking = 2 };

protected:
    ~ImStreamTypes() = default;
};

class ImInputStream : public virtual ImStreamTypes {
public:
    virtual ~ImInputStream() = default;
    // The number of bytes read into buffer, at most size.
    virtual std::int32_t Read(void* buffer, int size, int mode) = 0;
};

class ImOutputStream : public virtual ImStreamTypes {
public:
    virtual ~ImOutputStream() = default;
    // The number of bytes accepted, at most size.
    virtual std::int32_t Write(const void* data, int size, int mode) = 0;
    virtual void Flush() = 0;
};

class ImInputOutputStream : public ImInputStream, public ImOutputStream {};

}  // namespace NmCommon
