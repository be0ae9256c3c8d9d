// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { blankForm, categoryLabel, formRefusal, statusLabel, uploadFailureText, withUploads } from './feedbackTexts'

describe('feedback texts', () => {
  it.each([
    ['general', '建议'],
    ['bug', 'Bug'],
    ['feature', '需求'],
    ['complaint', '投诉'],
    ['praise', 'praise'],
    ['constructor', 'constructor'],
  ])('category %j reads %j', (category, label) => {
    expect(categoryLabel(category)).toBe(label)
  })
  it.each([
    [0, '待处理'],
    [1, '处理中'],
    [2, '已回复'],
    [3, '已关闭'],
    [7, '7'],
  ])('status %j reads %j', (status, label) => {
    expect(statusLabel(status)).toBe(label)
  })
  it.each([
    [{ title: ' ', content: '内容' }, '请填写标题'],
    [{ title: '标题', content: '  \n' }, '请填写详细描述'],
    [{ title: '', content: '' }, '请填写标题'],
    [{ title: '标题', content: '内容' }, ''],
  ])('a form of %j is refused with %j', (fields, refusal) => {
    expect(formRefusal({ ...blankForm(''), ...fields })).toBe(refusal)
  })
  it('keeps at most nine screenshots, the earlier ones first', () => {
    const eight = Array.from({ length: 8 }, (_, i) => `u${i}`)
    expect(withUploads(eight, ['a', 'b', 'c'])).toEqual([...eight, 'a'])
    expect(withUploads([], ['a'])).toEqual(['a'])
  })
  it.each([
    ['未选择文件', ''],
    ['', '上传失败'],
    ['图片过大', '图片过大'],
  ])('an upload failing with %j shows %j', (message, shown) => {
    expect(uploadFailureText(message)).toBe(shown)
  })
})
