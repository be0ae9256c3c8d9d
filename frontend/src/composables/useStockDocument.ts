// The life of a stock document page (stocktakes, transfers): the list with
// its keyword, the detail, and the form whose lines may pick batches.
import { computed, onMounted, ref, type Ref } from 'vue'
import { attempt } from '../api/attempt'
import { listProducts, listWarehouses, type Product, type Warehouse } from '../api/masterData'
import type { PsiResult } from '../api/psi'
import type { StockDocumentHead, StockDocumentLine } from '../api/stockDocuments'
import { useClientSort } from '../components/clientSort'
import type { BatchRow } from '../components/orders/pickerTypes'
import { pickedAllocations, restorePicks } from '../views/stock/stockBatchPicks'
import { useBatchChoices } from './useBatchChoices'
import { useConfirmedCall } from './useConfirmedCall'

/** What a document line has whatever the document. */
export type StockLine = StockDocumentLine

/** What a document has whatever its kind; `items` and `batches` are null in a list. */
export type StockDocument<I extends StockLine> = StockDocumentHead<I>

/** A line on the form: the line and the batches picked for it. */
export type FormLine<I extends StockLine> = I & { picks: BatchRow[] }
/** The form of a document. */
export type DocumentForm<D extends StockDocument<I>, I extends StockLine> = Omit<D, 'items'> & {
  items: FormLine<I>[]
}

/** The calls and rules of one kind of document. */
export interface StockDocumentKind<D extends StockDocument<I>, I extends StockLine> {
  list: (keyword: string) => Promise<PsiResult<D[]>>
  get: (id: number) => Promise<PsiResult<D>>
  save: (document: D) => Promise<PsiResult<unknown>>
  remove: (id: number) => Promise<PsiResult<unknown>>
  /** Asked before a delete. */
  removeQuestion: string
  blank: () => DocumentForm<D, I>
  newLine: (form: DocumentForm<D, I>) => FormLine<I>
  /** The warehouse the picked batches come from. */
  warehouseOf: (form: DocumentForm<D, I>) => number
  /** The first problem of the form, '' when it may be saved; may settle derived values of the lines. */
  check: (form: DocumentForm<D, I>) => string
  /** Runs when a line's product is chosen, before the batches are read again. */
  productPicked?: (line: FormLine<I>, form: DocumentForm<D, I>) => Promise<void>
  /** Runs when the form's warehouse changes, before the batches are read again. */
  warehouseChanged?: (form: DocumentForm<D, I>) => Promise<void>
  /**
   * Batch picks: which managed lines carry them, the quantity they may reach,
   * its name in a message, and the two words shown before the picker.
   */
  picks: {
    carries: (line: FormLine<I>) => boolean
    quantity: (line: FormLine<I>) => number
    word: string
    labels: (line: FormLine<I>) => [string, string]
  }
}

export function useStockDocument<D extends StockDocument<I>, I extends StockLine>(kind: StockDocumentKind<D, I>) {
  const keyword = ref('')
  const rows = ref([]) as Ref<D[]>
  const error = ref('')
  const page = ref(1)
  const { sorted, onSortChange } = useClientSort(() => rows.value)
  const pageRows = computed(() => sorted.value.slice((page.value - 1) * 20, page.value * 20))

  async function load() {
    const result = await attempt(kind.list, [keyword.value], '加载失败')
    if (result.ok) {
      rows.value = result.answer.data ?? []
      error.value = ''
      page.value = 1
    } else error.value = result.error
  }
  onMounted(load)

  // ---- detail ----
  const detail = ref(null) as Ref<D | null>
  const detailOpen = ref(false)
  async function view(row: D) {
    const result = await attempt(kind.get, [row.id], '加载失败')
    if (!result.ok) {
      error.value = result.error
      return
    }
    detail.value = result.answer.data ?? null
    detailOpen.value = true
  }

  // ---- form ----
  const formOpen = ref(false)
  const form = ref(kind.blank()) as Ref<DocumentForm<D, I>>
  const { managed, batchesOf, loadManaged, loadBatches } = useBatchChoices(
    () => kind.warehouseOf(form.value),
    () => form.value.items.map((l) => l.product_id),
  )
  const formError = ref('')
  const saving = ref(false)
  const products = ref<Product[]>([])
  const warehouses = ref<Warehouse[]>([])

  async function loadChoices() {
    const [p, w] = await Promise.all([attempt(listProducts, [''], '加载失败'), attempt(listWarehouses, [], '加载失败')])
    if (p.ok) products.value = (p.answer.data ?? []).filter((x) => x.status !== 0)
    if (w.ok) warehouses.value = w.answer.data ?? []
    await loadManaged()
  }

  async function openForm(row?: D) {
    formError.value = ''
    await loadChoices()
    if (row) {
      const result = await attempt(kind.get, [row.id], '加载失败')
      if (!result.ok) {
        error.value = result.error
        return
      }
      const items = (result.answer.data?.items ?? []).map((item) => ({ ...item, picks: [] as BatchRow[] }))
      restorePicks(items, result.answer.data?.batches ?? null)
      form.value = { ...kind.blank(), ...result.answer.data, items }
    } else form.value = kind.blank()
    formOpen.value = true
    await loadBatches()
  }

  function addLine() {
    form.value.items.push(kind.newLine(form.value))
  }

  async function pickProduct(line: FormLine<I>, productId: number) {
    const product = products.value.find((p) => p.id === productId)
    if (!product) return
    line.product_id = product.id
    line.product_name = product.name
    line.product_code = product.code
    line.unit = product.unit
    line.cost_price = product.purchase_price || 0
    await kind.productPicked?.(line, form.value)
    await loadBatches()
  }

  async function warehouseChanged() {
    await kind.warehouseChanged?.(form.value)
    await loadBatches()
  }

  async function save() {
    formError.value = kind.check(form.value)
    if (formError.value) return
    const items = form.value.items
    const picked = pickedAllocations(
      items.filter((l) => managed(l.product_id) && kind.picks.carries(l)),
      kind.picks.quantity,
      batchesOf,
      kind.picks.word,
    )
    if ('error' in picked) {
      formError.value = picked.error
      return
    }
    // eslint-disable-next-line @typescript-eslint/no-unused-vars
    const sent = items.map(({ picks, ...item }) => item)
    saving.value = true
    const document = { ...form.value, items: sent, batches: picked.allocations } as unknown as D
    const result = await attempt(kind.save, [document], '保存失败')
    saving.value = false
    if (!result.ok) {
      formError.value = result.error
      return
    }
    formOpen.value = false
    await load()
  }

  const { run } = useConfirmedCall({ failure: error, reload: load, reloadAlways: true })
  const remove = (row: D) => run({ ask: kind.removeQuestion, call: kind.remove, args: [row.id], failed: '删除失败' })

  return {
    keyword,
    rows,
    error,
    page,
    pageRows,
    onSortChange,
    load,
    detail,
    detailOpen,
    view,
    formOpen,
    form,
    formError,
    saving,
    products,
    warehouses,
    managed,
    batchesOf,
    openForm,
    warehouseChanged,
    addLine,
    pickProduct,
    save,
    remove,
  }
}
