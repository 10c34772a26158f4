// The mixes table: the placement values of every mix as the machine reports them.
function orvaneStartMixTable(id) {
  var holder = document.getElementById(id);
  if (!holder) return;
  var r = new XMLHttpRequest();
  r.open("GET", "/commands/?GetMixJSON=1", true);
  r.onreadystatechange = function () {
    if (r.readyState != 4) return;
    if (r.status != 200) { holder.textContent = "No mix values"; return; }
    var rows = JSON.parse(r.responseText);
    var table = document.createElement("table");
    table.border = 1;
    rows.forEach(function (row) {
      var tr = document.createElement("tr");
      [row.id, row.paramname, row.editname, row.value_s].forEach(function (cell) {
        var td = document.createElement("td");
        td.textContent = cell;
        tr.appendChild(td);
      });
      table.appendChild(tr);
    });
    holder.textContent = "";
    holder.appendChild(table);
  };
  r.send(null);
}
