// A third-party master beside korvan-cli: modbus-serial reads two holding registers from each
// station in turn, back to back, for SECONDS; prints its requests, failures and the time from the
// first request to the last reply as one JSON line.
//
//   node master.js DEVICE BAUD PARITY DATA_BITS RTU|ASCII SECONDS ADDR[,ADDR...]
const ModbusRTU = require("modbus-serial");

const [device, baud, parity, dataBits, framing, seconds, addresses] = process.argv.slice(2);
const client = new ModbusRTU();
const options = { baudRate: Number(baud), parity, dataBits: Number(dataBits), stopBits: 1 };
const opened = framing === "ASCII" ? client.connectAsciiSerial(device, options) : client.connectRTUBuffered(device, options);

opened
  .then(async () => {
    client.setTimeout(1000);
    const stations = addresses.split(",").map(Number);
    const end = process.hrtime.bigint() + BigInt(Math.round(Number(seconds) * 1e9));
    let requests = 0, failed = 0, first = null, last = null;
    while (process.hrtime.bigint() < end) {
      for (const id of stations) {
        client.setID(id);
        const sent = process.hrtime.bigint();
        try {
          await client.readHoldingRegisters(0x4701, 2);
          requests++;
        } catch (e) {
          failed++;
        }
        if (first === null) first = sent;
        last = process.hrtime.bigint();
      }
    }
    console.log(JSON.stringify({ requests, failed, elapsed: Number(last - first) / 1e9 }));
    client.close(() => process.exit(0));
  })
  .catch((e) => {
    console.error(String(e));
    process.exit(1);
  });
