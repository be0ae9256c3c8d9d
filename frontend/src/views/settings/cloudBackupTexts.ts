// The checks and words of the cloud backup section.

export const MIN_PASS_PHRASE = 8
export const MAX_REMARK = 100

/** Why a new backup's pass phrase cannot be used, or ''. */
export function passPhraseRefusal(passPhrase: string, repeated: string): string {
  if ([...passPhrase].length < MIN_PASS_PHRASE) return '加密口令长度不能少于 8 位（建议同时含字母与数字）'
  if (passPhrase !== repeated) return '两次输入的口令不一致'
  return ''
}

/** A size in bytes as "512 B", "1.5 KB" or "2.3 MB". */
export function sizeText(bytes: number): string {
  if (!(bytes >= 1024)) return `${Math.max(0, Math.round(bytes || 0))} B`
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`
  return `${(bytes / 1024 / 1024).toFixed(1)} MB`
}

export const RESTORE_WARNING = '恢复将替换当前账套数据，且无法撤销。建议先在「数据备份与恢复」中备份当前账套。'
export const DELETE_QUESTION = '确定删除这个云端备份？删除后不可恢复。'
