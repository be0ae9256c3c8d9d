// Values an id select shows as empty: id 0 means "none chosen", so the select
// shows its placeholder rather than a bare 0 (Element Plus shows a value no
// option has as it is).
export const NO_ID_VALUES: unknown[] = [0, null, undefined, '']
