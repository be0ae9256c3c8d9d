// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ref } from 'vue'
import { recordText, takeProduct, useDraftLines } from './editorLines'

interface Line {
  product_id: number
  product_name: string
  price: number
}
interface Draft {
  parts: Line[] | null
}

const blank = (): Line => ({ product_id: 0, product_name: '', price: 0 })

describe('the lines of a draft', () => {
  it('adds to and removes from a draft whose stored lines are null', () => {
    const editing = ref<Draft | null>({ parts: null })
    const { lines, add, remove } = useDraftLines(editing, 'parts', blank)
    expect(lines.value).toEqual([])
    add()
    add()
    lines.value[1].price = 5
    expect(editing.value?.parts).toEqual([blank(), { ...blank(), price: 5 }])
    remove(0)
    expect(editing.value?.parts).toEqual([{ ...blank(), price: 5 }])
  })

  it('leaves a closed editor closed', () => {
    const editing = ref<Draft | null>(null)
    const { lines, add, remove } = useDraftLines(editing, 'parts', blank)
    add()
    remove(0)
    expect(editing.value).toBeNull()
    expect(lines.value).toEqual([])
  })
})

describe('a picked product taken into a line', () => {
  it.each([
    [{ id: 7, name: '内存条', price: 199 }, true],
    // a cleared picker empties the line and answers that nothing was picked
    [{ id: 0, name: '', price: 0 }, false],
  ])('takes %j', (product, picked) => {
    const line: Line = { product_id: 3, product_name: '旧的', price: 50 }
    expect(takeProduct(line, product)).toBe(picked)
    expect(line).toEqual({ product_id: product.id, product_name: product.name, price: 50 })
  })
})

describe('the text of a picked record', () => {
  it.each([
    [{ name: '张三', phone: '13800000000' }, 'phone', '13800000000'],
    [{ name: '张三', phone: 13800000000 }, 'phone', ''],
    [{ name: '张三' }, 'phone', ''],
    [null, 'name', ''],
  ])('of %j under %s is %j', (record, key, text) => {
    expect(recordText(record, key)).toBe(text)
  })
})
