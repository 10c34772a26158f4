// Stands in for a subsystem that has no sources yet.
namespace orv_empty_unit {}
