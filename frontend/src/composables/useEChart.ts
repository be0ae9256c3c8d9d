// The life of an ECharts chart in a component: made on its element once the
// component is mounted and drawn at once, resized with the window, and
// disposed when the component goes. The component registers the chart parts
// it draws with (`use` of echarts/core) and calls `redraw` when its data
// changes.
import { onBeforeUnmount, onMounted, type Ref } from 'vue'
import { init, type ECharts } from 'echarts/core'

export function useEChart(
  host: Ref<HTMLElement | null>,
  draw: (chart: ECharts) => void,
  options?: { renderer?: 'canvas' | 'svg' },
) {
  let chart: ECharts | null = null
  /** Draws the chart again; nothing before it is made or after it is gone. */
  function redraw(): void {
    if (chart) draw(chart)
  }
  const resize = () => chart?.resize()
  onMounted(() => {
    if (host.value) chart = init(host.value, undefined, options)
    redraw()
    window.addEventListener('resize', resize)
  })
  onBeforeUnmount(() => {
    window.removeEventListener('resize', resize)
    chart?.dispose()
    chart = null
  })
  return { redraw, resize }
}
