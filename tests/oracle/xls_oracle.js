// Outside readers and writers of XLS files for the tests (npm cfb and xlsx).
//   node xls_oracle.js cfb FILE OUT       writes FILE's Workbook stream to OUT
//   node xls_oracle.js make-cfb OUT SIZE  writes a container with a Workbook stream of SIZE pattern bytes among others
//   node xls_oracle.js sheet FILE         prints what the sheet reader sees, one fact per line
const fs = require("fs");
const CFB = require("cfb");
const XLSX = require("xlsx");
const [mode, file, out] = process.argv.slice(2);
if (mode === "cfb") {
  const c = CFB.read(fs.readFileSync(file), {type: "buffer"});
  const e = CFB.find(c, "Workbook");
  fs.writeFileSync(out, Buffer.from(e.content));
} else if (mode === "make-cfb") {
  const size = parseInt(process.argv[4], 10);
  const data = Buffer.alloc(size);
  let x = 2463534242;
  for (let i = 0; i < size; ++i) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    data[i] = x & 255;
  }
  const c = CFB.utils.cfb_new();
  CFB.utils.cfb_add(c, "/Other", Buffer.alloc(700, 7));
  CFB.utils.cfb_add(c, "/Workbook", data);
  CFB.utils.cfb_add(c, "/Tail", Buffer.alloc(5000, 9));
  fs.writeFileSync(file, CFB.write(c, {type: "buffer"}));
} else if (mode === "sheet") {
  const wb = XLSX.read(fs.readFileSync(file), {cellFormula: true, cellStyles: true});
  for (const name of wb.SheetNames) {
    const ws = wb.Sheets[name];
    console.log("sheet " + name);
    for (const key of Object.keys(ws).filter(k => k[0] !== "!").sort()) {
      const c = ws[key];
      console.log("cell " + key + " " + c.t + " " + (c.t === "n" ? String(c.v) : JSON.stringify(c.v)) +
                  (c.f ? " f=" + c.f : ""));
    }
    for (const m of ws["!merges"] || []) console.log("merge " + XLSX.utils.encode_range(m));
    (ws["!cols"] || []).forEach((c, i) => { if (c) console.log("col " + i + " " + (c.wpx || 0) + " " + (c.hidden ? 1 : 0)); });
    (ws["!rows"] || []).forEach((r, i) => { if (r) console.log("row " + i + " " + (r.hpx || 0) + " " + (r.hidden ? 1 : 0)); });
  }
}
