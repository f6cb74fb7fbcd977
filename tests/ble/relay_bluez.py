'''BlueZ with one adapter and, once discovery starts, the Attentivore relay: an LE
device with the relay service and its writable characteristic. Built on dbusmock's bluez5
template.

Parameters (JSON): "scenario" picks a fault (see SCENARIOS), "log" names a file that gets one
line per call the relay sees ("StartDiscovery", "Connect", "WriteValue ON", ...).
'''

import time

import dbus
from gi.repository import GLib

from dbusmock import OBJECT_MANAGER_IFACE, mockobject
from dbusmock.templates import bluez5

BUS_NAME = bluez5.BUS_NAME
MAIN_OBJ = bluez5.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

SERVICE_UUID = '81dd7550-5f8f-4458-b324-266f4e61c676'
CHARACTERISTIC_UUID = 'ecef5e62-85d4-4e47-988a-217aa259885d'
CCCD_UUID = '00002902-0000-1000-8000-00805f9b34fb'
RELAY_ADDRESS = 'C0:FF:EE:00:00:01'
RELAY_NAME = 'Attentivore Relay'
GATT_SERVICE_IFACE = 'org.bluez.GattService1'
GATT_CHARACTERISTIC_IFACE = 'org.bluez.GattCharacteristic1'
GATT_DESCRIPTOR_IFACE = 'org.bluez.GattDescriptor1'
HANG_SECONDS = 30

SCENARIOS = {
    'ok': 'the relay answers everything',
    'absent': 'no relay in range',
    'connect_error': 'Connect fails at once',
    'connect_hang': 'Connect is never answered',
    'unresolved': 'connected, but the services are never resolved',
    'read_fail': 'reading a value fails (a client that reads during details sees it)',
    'read_hang': 'reading a value is never answered',
    'drop': 'the link drops as soon as the services are resolved, while the client looks at them',
    'no_characteristic': 'the relay service lacks the characteristic',
    'write_fail': 'writing the characteristic fails',
}


def record(mock, line):
    with open(mock.log_path, 'a') as log:
        log.write(line + '\n')


def main():
    return mockobject.objects['/']


def relay_path():
    return '/org/bluez/hci0/dev_' + RELAY_ADDRESS.replace(':', '_')


def add_relay():
    mock = main()
    if relay_path() in mockobject.objects:
        return False
    path = bluez5.AddDevice(mock, 'hci0', RELAY_ADDRESS, RELAY_NAME)
    device = mockobject.objects[path]
    device.AddMethods(bluez5.DEVICE_IFACE, [
        ('Connect', '', '', connect),
        ('Disconnect', '', '', disconnect),
    ])
    return False


def start_discovery(adapter):
    mock = main()
    record(mock, 'StartDiscovery')
    bluez5.StartDiscovery(adapter)
    # The relay is seen as soon as the look has started: the client's fixed look time is then
    # all spent waiting for what has already come, however slow this machine is.
    if mock.scenario != 'absent' and not mock.relay_gone:
        add_relay()


def remove_device(adapter, path):
    record(main(), 'RemoveDevice')
    main().relay_gone = True
    bluez5.RemoveDevice(adapter, path)


def stop_discovery(adapter):
    record(main(), 'StopDiscovery')
    bluez5.StopDiscovery(adapter)


def set_device(device, **props):
    device.UpdateProperties(bluez5.DEVICE_IFACE, {k: v for k, v in props.items()})


def add_gatt_object(path, interface, props, methods):
    mock = main()
    mock.AddObject(path, interface, props, methods)
    mock.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [
        dbus.ObjectPath(path), {interface: mockobject.objects[path].props[interface]}])


def export_gatt(device_path):
    service_path = device_path + '/service0010'
    char_path = service_path + '/char0011'
    desc_path = char_path + '/desc0013'
    if service_path in mockobject.objects:
        return
    add_gatt_object(service_path, GATT_SERVICE_IFACE, {
        'UUID': dbus.String(SERVICE_UUID, variant_level=1),
        'Primary': dbus.Boolean(True, variant_level=1),
        'Device': dbus.ObjectPath(device_path, variant_level=1),
        'Includes': dbus.Array([], signature='o', variant_level=1),
    }, [])
    if main().scenario == 'no_characteristic':
        return
    add_gatt_object(char_path, GATT_CHARACTERISTIC_IFACE, {
        'UUID': dbus.String(CHARACTERISTIC_UUID, variant_level=1),
        'Service': dbus.ObjectPath(service_path, variant_level=1),
        'Value': dbus.Array([], signature='y', variant_level=1),
        'Flags': dbus.Array(['read', 'write'], signature='s', variant_level=1),
    }, [
        ('ReadValue', 'a{sv}', 'ay', read_value),
        ('WriteValue', 'aya{sv}', '', write_value),
        ('StartNotify', '', '', ''),
        ('StopNotify', '', '', ''),
    ])
    add_gatt_object(desc_path, GATT_DESCRIPTOR_IFACE, {
        'UUID': dbus.String(CCCD_UUID, variant_level=1),
        'Characteristic': dbus.ObjectPath(char_path, variant_level=1),
        'Value': dbus.Array([], signature='y', variant_level=1),
    }, [
        ('ReadValue', 'a{sv}', 'ay', read_value),
        ('WriteValue', 'aya{sv}', '', ''),
    ])


def connect(device):
    mock = main()
    record(mock, 'Connect')
    if mock.scenario == 'connect_error':
        raise dbus.exceptions.DBusException('Connection refused', name='org.bluez.Error.Failed')
    if mock.scenario == 'connect_hang':
        time.sleep(HANG_SECONDS)
        return
    set_device(device, Connected=dbus.Boolean(True, variant_level=1))
    if mock.scenario == 'unresolved':
        return
    export_gatt(device.path)
    set_device(device, ServicesResolved=dbus.Boolean(True, variant_level=1))
    if mock.scenario == 'drop':
        GLib.idle_add(lambda: drop(device))


def unlink(device, why):
    record(main(), why)
    set_device(device, ServicesResolved=dbus.Boolean(False, variant_level=1), Connected=dbus.Boolean(False, variant_level=1))


def drop(device):
    unlink(device, 'Drop')
    return False


def disconnect(device):
    unlink(device, 'Disconnect')


def read_value(obj, _options):
    mock = main()
    record(mock, 'ReadValue')
    if mock.scenario == 'read_fail':
        raise dbus.exceptions.DBusException('Read not permitted', name='org.bluez.Error.NotPermitted')
    if mock.scenario == 'read_hang':
        time.sleep(HANG_SECONDS)
    return dbus.Array([], signature='y')


def write_value(obj, value, _options):
    mock = main()
    text = bytes(value).decode('latin-1')
    record(mock, 'WriteValue ' + text)
    if mock.scenario == 'write_fail':
        raise dbus.exceptions.DBusException('Write failed', name='org.bluez.Error.Failed')


def load(mock, parameters):
    bluez5.load(mock, parameters)
    mock.scenario = parameters.get('scenario', 'ok')
    mock.log_path = parameters['log']
    mock.relay_gone = False  # set when a test removes the relay: it is then out of range
    if mock.scenario not in SCENARIOS:
        raise ValueError('unknown scenario ' + mock.scenario)
    # The adapter comes once the mock's objects are registered, as the main loop starts.
    GLib.idle_add(add_adapter, mock)


def add_adapter(mock):
    adapter_path = bluez5.AddAdapter(mock, 'hci0', 'attentivore-test')
    adapter = mockobject.objects[adapter_path]
    adapter.AddMethods(bluez5.ADAPTER_IFACE, [
        ('StartDiscovery', '', '', start_discovery),
        ('StopDiscovery', '', '', stop_discovery),
        ('RemoveDevice', 'o', '', remove_device),
    ])
    return False
