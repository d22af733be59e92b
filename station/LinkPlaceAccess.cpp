#include "station/LinkPlaceAccess.h"

#include "net/NetworkInterface.h"
#include "net/SocketError.h"
#include "update/AdapterSession.h"

namespace station {
namespace {

// The place's link for one probe. Once the first command has gone unanswered in
// detection's own wait, nobody is there: the rest of detection goes unsent, so that
// a unit that is just slow never finds its answers queued behind commands that
// nobody waits for any more.
class ProbeLink : public zenvar::AdapterLink {
public:
    explicit ProbeLink(zenvar::AdapterLink& link) : link_(link) {}

    void SetHost(const std::string& host) override { link_.SetHost(host); }
    void SetTimeout(std::uint32_t milliseconds) override { link_.SetTimeout(milliseconds); }
    bool Open() override { return link_.Open(); }
    void Close() override { link_.Close(); }
    std::uint32_t Write(const void* Buf, std::int32_t Count) override
    {
        return unanswered_ ? 0 : link_.Write(Buf, Count);
    }
    std::uint32_t Read(void* Buf, std::int32_t Count) override
    {
        if (unanswered_)
            return 0;
        const std::uint32_t received = link_.Read(Buf, Count);
        unanswered_ = reads_++ == 0 && received == 0;
        return received;
    }
    std::span<const std::uint8_t> LastDatagram() const override { return link_.LastDatagram(); }
    void PurgeIn() override { link_.PurgeIn(); }
    std::string Peer() const override { return link_.Peer(); }
    net::Endpoint LastSender() const override { return link_.LastSender(); }
    std::uint32_t ReadTimeout() const override { return link_.ReadTimeout(); }

private:
    zenvar::AdapterLink& link_;
    int reads_ = 0;
    bool unanswered_ = false;
};

}  // namespace

LinkPlaceAccess::LinkPlaceAccess(zenvar::AdapterLink& link, std::string host, std::string interfaceName,
                                 UpdateRunner update, NeighbourLookup lookUp, zenvar::Pause pause, Clock clock)
    : link_(link),
      host_(std::move(host)),
      interfaceName_(std::move(interfaceName)),
      update_(std::move(update)),
      lookUp_(std::move(lookUp)),
      pause_(std::move(pause)),
      clock_(std::move(clock))
{
}

std::chrono::milliseconds LinkPlaceAccess::steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

Sighting LinkPlaceAccess::probe()
{
    ProbeLink probeLink(link_);
    zenvar::SessionObserver unheard;
    zenvar::AdapterSession session(probeLink, unheard, pause_);
    Sighting unit;
    try {
        unit.found = session.ConnectAdapter(host_);
    } catch (const net::SocketError&) {
        // Refused, unreachable, an interface down or without its address: nobody there.
        return {};
    } catch (const net::InterfaceError& error) {
        unit.noInterface = error.reason() == net::InterfaceError::Reason::Unknown;
        return unit;
    }
    if (!unit.found)
        return unit;
    const zenvar::SessionReport found = session.Report();
    unit.bootloader = found.bootloader;
    if (!found.bootloader)
        unit.version = found.version;
    // Asked now, while the unit that answered is the one there: it is known by this
    // address from here on, whatever answers later.
    unit.hardwareAddress = lookUp_(link_.LastSender().address, interfaceName_);
    return unit;
}

OperationResult LinkPlaceAccess::update(const Sighting& unit, zenvar::SessionObserver& observer)
{
    return update_(link_, unit, observer);
}

}  // namespace station
